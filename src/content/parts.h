#pragma once
// The machine part templates and the five template lists that every unit
// template and the garage preview carry. Each list starts with the starter
// part, then the four parts that experience unlocks, in catalogue order, so
// index 0 (a new player's choice and every bot's) is always the starter.

#include <array>
#include <string>
#include <string_view>

#include "engine/world.h"
#include "garage/part.h"
#include "garage/part_lists.h"

namespace content {

constexpr int kPartsPerCategory = 5;

// Template names of a category, in list order. Each name is also the part's
// garage key: a starter's ("Runner", ...) or a catalogue entry's ("Trekker", ...).
const std::array<std::string_view, kPartsPerCategory>& partTemplateNames(garage::Part category);

// The subject under which a part's picture is made, and a maker for each of
// the 25 parts: the part's shapes alone, seen from the front and a little above.
std::string partPictureSubject(std::string_view partName);
void registerPartPictures(engine::World& world);

// Registers the 25 part templates in the world.
void registerPartTemplates(engine::World& world);

// Sets the five lists as a designer sets them on a unit template or the
// preview. Registers the templates first if the world has none yet.
void fillPartLists(engine::World& world, garage::PartLists& lists);

}  // namespace content
