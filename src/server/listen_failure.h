#pragma once
// Why a port could not be taken, in the operator's words, from the error
// the bind left: the same words for the UDP shards and the HTTP ports.

#include <string>

namespace server {

// "the port is in use (another server on it?)", ...; the system's own text
// for an error without words of ours, "" for none.
std::string listenFailure(int error);

}  // namespace server
