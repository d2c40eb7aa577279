/*
 * Checks a set of upgrade rows once, on construction, then answers lookups by name, id or
 * indicator place. Each world keeps a pointer to its chosen catalogue, the standard one until
 * useCatalogue replaces it. Nothing is copied on the way, so a catalogue must outlive the worlds
 * that use it.
 */
#include "progression/upgrade_catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "engine/world.h"

namespace progression {

namespace {
struct WorldCatalogue {
  const UpgradeCatalogue* chosen = &UpgradeCatalogue::standard();
};
}  // namespace

UpgradeCatalogue::UpgradeCatalogue(std::span<const UpgradeRow> rows) : rows_(rows) {
  if (!wellFormed(rows)) throw std::invalid_argument("upgrade rows that clash in name, id or indicator");
}

const UpgradeCatalogue& UpgradeCatalogue::standard() {
  static const UpgradeCatalogue standard(rows::kStandard);
  return standard;
}

const UpgradeRow* UpgradeCatalogue::find(std::string_view name) const {
  for (const UpgradeRow& r : rows_)
    if (r.name == name) return &r;
  return nullptr;
}

const UpgradeRow* UpgradeCatalogue::find(UpgradeId id) const {
  // Asked on every shot and frame: an id is mostly its row's position.
  const auto at = static_cast<size_t>(id);
  // The id check guards catalogues whose rows stand in another order or are fewer; those fall
  // through to the scan.
  if (at < rows_.size() && rows_[at].id == id) return &rows_[at];
  for (const UpgradeRow& r : rows_)
    if (r.id == id) return &r;
  return nullptr;
}

std::string_view UpgradeCatalogue::nameOf(UpgradeId id) const {
  const UpgradeRow* row = find(id);
  return row ? row->name : std::string_view();
}

std::vector<const UpgradeRow*> UpgradeCatalogue::byIndicator() const {
  std::vector<const UpgradeRow*> out;
  for (const UpgradeRow& r : rows_) out.push_back(&r);
  // Slots are unique, so the order has no ties. It differs from row order: Edgy is row 23 but has
  // slot 25, behind Self Repair and Master Reset.
  std::sort(out.begin(), out.end(), [](const UpgradeRow* a, const UpgradeRow* b) { return a->slot < b->slot; });
  return out;
}

const UpgradeCatalogue& catalogue(engine::World& world) { return *world.statics<WorldCatalogue>().chosen; }

void useCatalogue(engine::World& world, const UpgradeCatalogue& catalogue) {
  world.statics<WorldCatalogue>().chosen = &catalogue;
}

}  // namespace progression
