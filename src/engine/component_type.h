#pragma once
// What kind a component is, as a number, so that asking an object for a
// component of a type costs a compare instead of a dynamic_cast (which walks
// the class hierarchy and, across libraries, compares type names).
//
// Every component type has its type number (type_number.h). A lookup of T on a
// component of exact kind K is answered from a per-T table indexed by K that
// remembers what dynamic_cast<T*> gave for K the first time: "not a T", or
// the pointer adjustment from Component to T, which is fixed for a
// most-derived class. The tables are the same for every world and every run
// (they memoise a function of two types), so sharing them between threads is
// safe: entries are atomics, and two threads that fill one write one value.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/type_number.h"

namespace engine {

class Component;

namespace component_type {

using Index = TypeNumber;
// Kinds past this many are looked up with dynamic_cast each time.
constexpr Index kTableSize = 1024;
// Components attached without going through addComponent carry this.
constexpr Index kUnknown = ~Index{0};

template <class T>
Index indexOf() {
  return typeNumber<T>();
}

// Per requested type, one entry per exact kind: not asked yet, not a T, or
// the adjustment (shifted up past a tag that tells it from the other two).
template <class T>
struct CastTable {
  static inline std::array<std::atomic<int64_t>, kTableSize> entries{};
};

constexpr int64_t kNotAsked = 0;
constexpr int64_t kNotA = 1;
inline int64_t encode(std::ptrdiff_t adjustment) { return (static_cast<int64_t>(adjustment) << 2) | 2; }
inline std::ptrdiff_t decode(int64_t entry) { return static_cast<std::ptrdiff_t>(entry >> 2); }

}  // namespace component_type

// The component as a T, or null: what dynamic_cast<T*> gives, remembered per
// exact kind.
template <class T>
T* componentAs(Component* c, component_type::Index kind) {
  using namespace component_type;
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    if constexpr (std::is_base_of_v<Component, T>)
      if (kind == indexOf<std::remove_cv_t<T>>()) return static_cast<T*>(c);
    if (kind >= kTableSize) return dynamic_cast<T*>(c);
    std::atomic<int64_t>& entry = CastTable<T>::entries[kind];
    int64_t known = entry.load(std::memory_order_relaxed);
    if (known == kNotAsked) {
      T* cast = dynamic_cast<T*>(c);
      known = cast ? encode(reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(c)) : kNotA;
      entry.store(known, std::memory_order_relaxed);
      return cast;
    }
    if (known == kNotA) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + decode(known));
  }
}

}  // namespace engine
