/*
 * Turns a Redis URL into its parts and back into a form fit for logs. Parsing cuts pieces off one
 * remaining string: first the credentials, then the database, then the port, and what is left is
 * the host. Any piece that is malformed makes the whole URL fail, so a caller gets a complete
 * address or nothing.
 */
#include "server/redis_address.h"

#include <charconv>

namespace server {

namespace {

template <class T>
bool parseNumber(const std::string& text, T& out, T min, T max) {
  // Read into a wide type first, so that 70000 or -5 is seen as it is and refused by the range.
  // The end check refuses trailing text such as "6379x".
  long long v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc{} || end != text.data() + text.size() || v < min || v > max) return false;
  out = static_cast<T>(v);
  return true;
}

// "%40" and the like back to the bytes they stand for; nothing for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    // Two characters must follow the percent sign, so "%4" at the end of the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    // Both characters must be hex digits; "%4g" stops after one and is refused.
    if (error != std::errc{} || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<RedisAddress> RedisAddress::parse(const std::string& url) {
  static constexpr std::string_view kScheme = "redis://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  std::string rest = url.substr(kScheme.size());
  RedisAddress a;
  // The last @ divides, so an unencoded one in the password stays in the password.
  if (const size_t at = rest.rfind('@'); at != std::string::npos) {
    const std::string userInfo = rest.substr(0, at);
    const size_t colon = userInfo.find(':');
    if (colon == std::string::npos) return std::nullopt;  // a user without a password says nothing to AUTH
    auto user = percentDecoded(std::string_view(userInfo).substr(0, colon));
    auto password = percentDecoded(std::string_view(userInfo).substr(colon + 1));
    if (!user || !password || password->empty()) return std::nullopt;
    a.user = *user;
    a.password = *password;
    rest = rest.substr(at + 1);
  }
  if (const size_t slash = rest.find('/'); slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    // "host/" with nothing after the slash keeps database 0.
    if (!db.empty() && !parseNumber(db, a.database, 0, 1 << 20)) return std::nullopt;
    rest = rest.substr(0, slash);
  }
  // Safe to search from the right only now that the credentials, which hold a colon of their own,
  // are gone.
  if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
    if (!parseNumber<uint16_t>(rest.substr(colon + 1), a.port, 1, 65535)) return std::nullopt;
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) return std::nullopt;
  a.host = rest;
  return a;
}

std::string RedisAddress::describe() const {
  return (user.empty() ? "" : user + "@") + host + ":" + std::to_string(port) + "/" + std::to_string(database);
}

}  // namespace server
