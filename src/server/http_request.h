#pragma once
// The head of an HTTP/1.x request, read out of what a connection sent so far,
// within the port's limits. Only what our GET routes need is kept.

#include <cstddef>
#include <string>
#include <string_view>

#include "server/http_limits.h"

namespace server {

struct HttpHead {
  enum class State { Incomplete, Complete, TooLarge, Malformed };
  State state = State::Incomplete;
  size_t headBytes = 0;  // what the head took of the input, blank line included
  std::string method;
  std::string path;  // the target without its query
  bool keepAlive = false;
  size_t contentLength = 0;
  bool chunked = false;  // a body of unknown length
};

// Reads the head at the start of `input`. TooLarge once the head passes the
// limits on its size or header count, even before it is complete.
HttpHead readHttpHead(std::string_view input, const HttpLimits& limits);

}  // namespace server
