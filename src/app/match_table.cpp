/*
 * Prints one row per seat from the game manager's teams and the room's lists of levels, humans and
 * bots, or a single line when one of these is not there.
 */
#include "app/match_table.h"

#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"

namespace app {

void printMatchTable(engine::World& world, std::FILE* out) {
  engine::World::Scope scope(world);
  auto* gm = connection::GameManager::GetInstance();
  auto score = connection::RoomExtensions::GetScore();
  auto humans = connection::RoomExtensions::GetSize(false);
  auto bots = connection::RoomExtensions::GetSize(true);
  if (!gm || !score || !humans || !bots) {
    std::fprintf(out, "no match was running at the end of the run\n");
    return;
  }
  std::fprintf(out, "%-5s %-16s %-6s %s\n", "seat", "name", "level", "held by");
  // The lists may differ in length: rows stop at the shorter of teams and score, and a seat beyond
  // a holder list counts as not held by that kind.
  for (size_t seat = 0; seat < gm->teams.size() && seat < score->size(); ++seat) {
    bool human = seat < humans->size() && (*humans)[seat] > 0;
    bool bot = seat < bots->size() && (*bots)[seat] > 0;
    const char* holder = human ? "human" : (bot ? "bot" : "empty");
    std::fprintf(out, "%-5zu %-16s %-6d %s\n", seat, gm->teams[seat].name.c_str(), (*score)[seat], holder);
  }
}

}  // namespace app
