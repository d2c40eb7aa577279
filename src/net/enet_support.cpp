#include "net/enet_support.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

namespace net {

bool startEnet() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = enet_initialize() == 0;
    if (started) std::atexit(enet_deinitialize);
  });
  return started;
}

}  // namespace net
