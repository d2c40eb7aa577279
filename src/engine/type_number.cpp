#include "engine/type_number.h"

#include <atomic>

namespace engine {

TypeNumber nextTypeNumber() {
  // Numbers only name types within this process; no result depends on which
  // type drew which number.
  static std::atomic<TypeNumber> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
