/*
 * Turns option text into values, strictly: the whole text must be the value, and a reader that
 * fails returns nothing and puts the reason in `error`. On success `error` is left untouched.
 */
#include "app/option_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace app {

namespace {

template <class T>
bool readWhole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // Requiring ptr == end refuses trailing characters: "12x" stops at the x. A number too large for
  // T fails through ec.
  return ec == std::errc() && ptr == end && !text.empty();
}

bool readNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

std::optional<ServerAddress> readServerAddress(const std::string& text, std::string& error) {
  // The last colon splits the text, so a host may contain colons itself: "::1:27015" gives host
  // "::1" and port "27015".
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
  // Wider than a port, so that 70000 is read as a number and then refused for its range instead of
  // wrapping to 4464 in 16 bits.
  long long number = 0;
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
  // from_chars also reads "inf" and "nan", which isfinite turns away.
  if (readNumber(text, seconds) && std::isfinite(seconds) && seconds > 0) return seconds;
  error = "wants a positive number of seconds, got " + text;
  return std::nullopt;
}


}  // namespace app
