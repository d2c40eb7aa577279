#pragma once
// The values of the game program's options that need more than a type:
// each reader says what is wrong with a value in words a player can act on.

#include <cstdint>
#include <optional>
#include <string>


namespace app {

// A room server's address, HOST:PORT; the port is 1..65535.
struct ServerAddress {
  std::string host;
  uint16_t port = 0;
};

// Each returns nothing and sets `error` ("port 70000 is out of range 1-65535")
// when the text is not a value of its kind.
std::optional<ServerAddress> readServerAddress(const std::string& text, std::string& error);
// A whole number from 0 to 2^64 - 1, in decimal.
std::optional<uint64_t> readSeed(const std::string& text, std::string& error);
// A positive, finite number of seconds.
std::optional<double> readSeconds(const std::string& text, std::string& error);

}  // namespace app
