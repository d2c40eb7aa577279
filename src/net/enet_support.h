#pragma once
// ENet needs one library-wide start before the first host is made.

namespace net {

// Safe to call from any number of places; only the first call does anything.
// False when ENet could not start.
bool startEnet();

}  // namespace net
