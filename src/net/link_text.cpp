/*
 * Converts between a comma-separated KEY=NUMBER text and the delay, jitter and loss of a link's
 * two directions. Reading splits the text into items, checks each number, then stores it in one or
 * both directions; the first bad item ends the parse with a message in error. Writing names both
 * directions in full, in a form the reader accepts.
 */
#include "net/link_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace net {

namespace {

constexpr double kMaxDelayMs = 10000;  // beyond this no phone network is still a network

// A whole finite number: "nan" would pass every range check below.
bool readNumber(const std::string& text, double& out) {
  // The ptr == end test rejects trailing characters, so "80ms" fails instead of reading as 80.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}

// Delays arrive in milliseconds and are stored in seconds (80 becomes 0.08); loss stays a
// fraction. A rejected value leaves link untouched.
bool setValue(LinkConditions& link, const std::string& key, double value, std::string& error) {
  if (key == "latency" || key == "jitter") {
    if (value < 0 || value > kMaxDelayMs) {
      error = key + " " + std::to_string(static_cast<long long>(value)) + " ms is out of range 0-10000";
      return false;
    }
    (key == "latency" ? link.latency : link.jitter) = value / 1000.0;
    return true;
  }
  if (key == "loss") {
    if (value < 0 || value > 1) {
      error = "loss wants a fraction from 0 to 1 (0.05 is 5 %)";
      return false;
    }
    link.loss = value;
    return true;
  }
  error = "unknown key " + key + " (latency, jitter, loss, each maybe with up- or down-)";
  return false;
}

std::string directionText(const char* prefix, const LinkConditions& link) {
  char text[128];
  std::snprintf(text, sizeof text, "%slatency=%g,%sjitter=%g,%sloss=%g", prefix, link.latency * 1000.0, prefix,
                link.jitter * 1000.0, prefix, link.loss);
  return text;
}

}  // namespace

std::optional<LinkPair> readLinkText(const std::string& text, std::string& error) {
  LinkPair pair;
  std::stringstream items(text);
  std::string item;
  // Later items overwrite earlier ones, and empty text yields a default LinkPair.
  while (std::getline(items, item, ',')) {
    const size_t equals = item.find('=');
    double value = 0;
    if (equals == std::string::npos || !readNumber(item.substr(equals + 1), value)) {
      error = "wants KEY=NUMBER items separated by commas, got " + item;
      return std::nullopt;
    }
    std::string key = item.substr(0, equals);
    const bool up = key.rfind("up-", 0) == 0, down = key.rfind("down-", 0) == 0;
    if (up) key.erase(0, 3);
    if (down) key.erase(0, 5);
    // A key without a prefix sets both directions: "latency=80,up-latency=20" gives 0.02 s up and
    // 0.08 s down.
    if ((!down && !setValue(pair.up, key, value, error)) || (!up && !setValue(pair.down, key, value, error)))
      return std::nullopt;
  }
  return pair;
}

std::string linkText(const LinkPair& link) {
  return directionText("up-", link.up) + "," + directionText("down-", link.down);
}

}  // namespace net
