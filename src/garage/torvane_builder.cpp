/*
 * Packs five loose indices into a tuple, in leg, shoulder, cockpit, weapon, back order, and leaves
 * the building to buildMachine.
 */
#include "garage/torvane_builder.h"

namespace garage {

Assembly TorvaneBuilder::assembleParts(int leg, int shoulder, int cockpit, int weapon, int back) {
  return assembleParts(PartTuple{{leg, shoulder, cockpit, weapon, back}});
}

Assembly TorvaneBuilder::assembleParts(const PartTuple& parts) { return buildMachine(*this, transform(), parts); }

}  // namespace garage
