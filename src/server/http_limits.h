#pragma once
// What the HTTP port holds its clients to. Every one is a flag of
// torvane-server; the port shares the room server's process, so none of them
// may let a client make it hold memory or a thread for long.

#include <cstddef>

namespace server {

struct HttpLimits {
  size_t maxConnections = 128;  // at once; the next one pushes out the one that has waited longest
  size_t maxPerAddress = 8;     // at once from one address; the next one is refused
  double requestSeconds = 5.0;  // to send a request's head and body, and to take in its answer
  double idleSeconds = 5.0;     // between one answer and the next request
  size_t maxHeaders = 32;
  size_t maxHeaderBytes = 8192;  // the request line and every header together
  size_t maxBodyBytes = 0;       // no route takes a body: a request that announces one is refused at once
  size_t keepAliveRequests = 100;  // answered on one connection before it is closed
};

}  // namespace server
