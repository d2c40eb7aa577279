/*
 * Turns option text into typed values: a server address, a seed, a duration and the simulated
 * conditions of a link pair. The public readers share two strict number parsers that must use up
 * the whole text, and they add their own range checks. On failure a reader fills the error and
 * returns nothing, so the same function can both check an option and later deliver its value.
 */
#include "app/option_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace app {

namespace {

constexpr double kMaxLatencyMs = 10000;  // beyond this no phone network is still a network

// Reads decimal digits with no leading space or plus sign. Text left over fails, so "42x" is
// refused instead of read as 42; with an unsigned T, so is "-1".
template <class T>
bool readWhole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool readNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Sets one link value from a key without its direction.
bool setLinkValue(net::LinkConditions& link, const std::string& key, double value, std::string& error) {
  if (key == "latency" || key == "jitter") {
    // The limits are in milliseconds, but the link keeps seconds: 80 is checked as 80 and stored
    // as 0.08.
    if (value < 0 || value > kMaxLatencyMs) {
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

}  // namespace

std::optional<ServerAddress> readServerAddress(const std::string& text, std::string& error) {
  // The last colon splits the text, so a host may itself contain colons.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = "wants HOST:PORT, got " + text;
    return std::nullopt;
  }
  ServerAddress address;
  address.host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (address.host.empty()) {
    error = "no host name before the port in " + text;
    return std::nullopt;
  }
  long long number = 0;
  // The wide signed type lets 70000 or -1 parse as a number, so the range check below can name it
  // as out of range.
  if (!readWhole(port, number)) {
    error = "the port " + (port.empty() ? std::string("is missing") : port + " is not a number") + " in " + text;
    return std::nullopt;
  }
  if (number < 1 || number > std::numeric_limits<uint16_t>::max()) {
    error = "port " + port + " is out of range 1-65535";
    return std::nullopt;
  }
  address.port = static_cast<uint16_t>(number);
  return address;
}

std::optional<uint64_t> readSeed(const std::string& text, std::string& error) {
  uint64_t seed = 0;
  if (readWhole(text, seed)) return seed;
  error = "wants a whole number from 0 to 18446744073709551615, got " + text;
  return std::nullopt;
}

std::optional<double> readSeconds(const std::string& text, std::string& error) {
  double seconds = 0;
  // The parser accepts "inf" and "nan", so finiteness needs its own test.
  if (readNumber(text, seconds) && std::isfinite(seconds) && seconds > 0) return seconds;
  error = "wants a positive number of seconds, got " + text;
  return std::nullopt;
}

std::optional<net::LinkPair> readNetConditions(const std::string& text, std::string& error) {
  net::LinkPair pair;
  std::stringstream items(text);
  std::string item;
  // Items apply from left to right and later ones overwrite earlier ones:
  // "latency=80,up-latency=20" leaves 0.02 s up and 0.08 s down. Empty text has no items and
  // returns the default pair.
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
    // A key without a prefix passes both tests and sets both directions; a prefix skips the
    // opposite one.
    if ((!down && !setLinkValue(pair.up, key, value, error)) || (!up && !setLinkValue(pair.down, key, value, error)))
      return std::nullopt;
  }
  return pair;
}

}  // namespace app
