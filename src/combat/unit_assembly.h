#pragma once
// A unit's machine from its five part indices. The owner announces them once
// when the unit starts (a bot: the first entry of every list; a human: the
// stored choice), and every peer builds the machine from the first
// announcement it hears and wires the unit to it: turret pivot, muzzles,
// camera target and, for a bot, the legs' animator.

#include <cstdint>

#include "garage/machine_assembly.h"

namespace combat {

class Player;

class UnitAssembly {
 public:
  explicit UnitAssembly(Player& unit) : unit_(unit) {}

  // Answers "AssembleTorvane" on the unit's view.
  void listen();
  // The owner's announcement to every peer, the late joiners included.
  void announce();
  // Builds and wires the machine; the buffered copies that arrive again change nothing.
  void AssembleTorvane(int32_t leg, int32_t shoulder, int32_t cockpit, int32_t weapon, int32_t back);

 private:
  void wire(const garage::Assembly& made);

  Player& unit_;
};

}  // namespace combat
