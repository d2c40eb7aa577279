#include "engine/entropy.h"

#include <random>

namespace engine {

uint64_t systemEntropy() {
  std::random_device device;  // the kernel's random source on Linux
  const uint64_t high = device();
  return high << 32 ^ device();
}

}  // namespace engine
