#include "engine/component_type.h"

namespace engine::component_type {

Index nextIndex() {
  // Numbers only name kinds within this process; no result depends on which
  // kind drew which number.
  static std::atomic<Index> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine::component_type
