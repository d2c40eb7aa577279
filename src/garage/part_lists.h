#pragma once
// The five template lists a machine is built from, one per category, indexed
// by the part index tuple. The unit template and the garage preview hold the
// same templates in the same order, so a stored choice shows in a match
// exactly as in the garage.

#include <vector>

#include "engine/object.h"
#include "garage/part.h"

namespace garage {

using TemplateList = std::vector<engine::Ref<engine::SceneObject>>;

struct PartLists {
  TemplateList legList;
  TemplateList shoulderList;
  TemplateList cockpitList;
  TemplateList weaponList;
  TemplateList backList;

  const TemplateList& list(Part part) const {
    switch (part) {
      case Part::leg: return legList;
      case Part::shoulder: return shoulderList;
      case Part::cockpit: return cockpitList;
      case Part::weapon: return weaponList;
      case Part::back: break;
    }
    return backList;
  }
  TemplateList& list(Part part) { return const_cast<TemplateList&>(static_cast<const PartLists&>(*this).list(part)); }
};

}  // namespace garage
