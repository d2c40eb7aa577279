/*
 * Splits a Redis URL by cutting pieces off a shrinking string: first the password, then the
 * database, then the port, until the host is left. A malformed piece rejects the whole URL.
 */
#include "server/redis_address.h"

#include <charconv>

namespace server {

namespace {

// The whole text must be a number within min and max; empty text or trailing characters fail, and
// out then keeps its default.
template <class T>
bool parseNumber(const std::string& text, T& out, T min, T max) {
  long long v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc{} || end != text.data() + text.size() || v < min || v > max) return false;
  out = static_cast<T>(v);
  return true;
}

}  // namespace

std::optional<RedisAddress> RedisAddress::parse(const std::string& url) {
  static constexpr std::string_view kScheme = "redis://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  std::string rest = url.substr(kScheme.size());
  RedisAddress a;
  // The last @ ends the password, so ":a@b@cache" gives password "a@b" and host "cache". Cutting
  // it first also lets the password contain / and :.
  if (const size_t at = rest.rfind('@'); at != std::string::npos) {
    std::string user = rest.substr(0, at);
    if (!user.starts_with(':')) return std::nullopt;  // only a password, no user name
    a.password = user.substr(1);
    rest = rest.substr(at + 1);
  }
  if (const size_t slash = rest.find('/'); slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    // A bare trailing slash keeps database 0.
    if (!db.empty() && !parseNumber(db, a.database, 0, 1 << 20)) return std::nullopt;
    rest = rest.substr(0, slash);
  }
  if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
    // The type is spelled out because the int bounds would conflict with the port's type in
    // deduction.
    if (!parseNumber<uint16_t>(rest.substr(colon + 1), a.port, 1, 65535)) return std::nullopt;
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) return std::nullopt;
  a.host = rest;
  return a;
}

std::string RedisAddress::describe() const {
  return host + ":" + std::to_string(port) + "/" + std::to_string(database);
}

}  // namespace server
