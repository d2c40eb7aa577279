#pragma once
// The behaviour on every combat unit's template that turns the unit's five
// part indices into its machine. The unit's "AssembleTorvane" handler calls
// assembleParts once and takes the turret pivot, the three shot origins and
// the camera target from what it returns.

#include "engine/object.h"
#include "garage/machine_assembly.h"
#include "garage/part_lists.h"

namespace garage {

class TorvaneBuilder : public engine::Behaviour, public PartLists {
 public:
  // Builds the machine under this object. A bot always passes (0, 0, 0, 0, 0),
  // so its looks are the first entry of each of its template's lists.
  Assembly assembleParts(int leg, int shoulder, int cockpit, int weapon, int back);
  Assembly assembleParts(const PartTuple& parts);
};

}  // namespace garage
