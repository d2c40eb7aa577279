#pragma once
// A small number for each C++ type that asks for one, drawn on first use, so
// that per-type tables (component kinds, a world's systems and statics) are
// vectors indexed by it instead of hashes of type names.

#include <cstdint>

namespace engine {

using TypeNumber = uint32_t;

TypeNumber nextTypeNumber();

template <class T>
TypeNumber typeNumber() {
  static const TypeNumber number = nextTypeNumber();
  return number;
}

}  // namespace engine
