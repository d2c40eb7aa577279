#pragma once
// Fresh bits from the operating system, for what must differ from one run or
// device to the next: a new player's name, a window run's seed.

#include <cstdint>

namespace engine {

uint64_t systemEntropy();

}  // namespace engine
