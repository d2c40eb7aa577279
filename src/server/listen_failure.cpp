/*
 * Turns an errno value from taking a port into words for the operator, falling back on the
 * system's text, with 0 giving an empty string.
 */
#include "server/listen_failure.h"

#include <cerrno>
#include <cstring>

namespace server {

std::string listenFailure(int error) {
  if (error == EADDRINUSE) return "the port is in use (another server on it?)";
  if (error == EADDRNOTAVAIL) return "that address is not one of this machine's";
  if (error == EACCES) return "not allowed to use that port";
  return error ? std::strerror(error) : std::string();
}

}  // namespace server
