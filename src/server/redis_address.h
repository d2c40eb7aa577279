#pragma once
// A Redis server named as redis://[[user]:password@]host[:port][/db]; the user
// and password may be percent-encoded. The password never appears in what
// describe() gives, so the address can go in a log line.

#include <cstdint>
#include <optional>
#include <string>

namespace server {

struct RedisAddress {
  std::string host;
  uint16_t port = 6379;
  std::string user;      // empty: the default user (AUTH with the password alone)
  std::string password;  // empty: no AUTH
  int database = 0;

  // Nothing for text that is not such a URL.
  static std::optional<RedisAddress> parse(const std::string& url);
  std::string describe() const;  // [user@]host:port/db, without the password
};

}  // namespace server
