// The trace referee on small traces written by hand: a clean match passes,
// and each rule it holds a match to is broken once, alone.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "common/trace_referee.h"

namespace {

using nlohmann::json;
using Trace = std::vector<json>;

// Every trace line goes through here, so each carries the time, peer, client and event name. The
// extra fields are merged last, so a field with one of those four names would replace the common
// value. The callers keep one pairing throughout: client n is peer n + 1.
json line(double t, int client, int peer, const std::string& ev, json fields = json::object()) {
  json j = {{"t", t}, {"peer", peer}, {"client", client}, {"ev", ev}};
  j.update(fields);
  return j;
}

// A score line carries the whole array, so any seat not named is stated to be at 8. A line that
// raises one seat must therefore repeat every other raised seat, or it also tells of a fall:
// levels({{8, 9}}) puts seat 8 at 9 and the other eleven at 8.
std::vector<int> levels(std::initializer_list<std::pair<int, int>> changed) {
  std::vector<int> l(12, 8);
  for (auto [seat, level] : changed) l[static_cast<size_t>(seat)] = level;
  return l;
}

// The hit is written by client 0 and dealt by seat 0. The pair holds health first, then shield, as
// found before the hit; the last two numbers are what it left. The damage is 3 whatever those
// numbers are, so a drop from 10 to 9 is accepted here.
json hit(double t, int team, int view, std::pair<int, int> was, int health, int shield) {
  return line(t, 0, 1, "hit",
              {{"team", team}, {"by", 0}, {"damage", 3}, {"was", {was.first, was.second}}, {"health", health},
               {"shield", shield}, {"view", view}});
}

// Two peers: peer 1 (client 0) makes the room, is master and owns the bots;
// peer 2 (client 1) joins. Seat 0 is peer 1's, seat 2 peer 2's; bot 1 picks
// up an orb, is shot until it dies, and a fresh bot 1 takes its seat.
Trace cleanMatch() {
  Trace t;
  // Peer 2 writes the same event 0.05 s after peer 1, as news that had to travel. The lines are
  // therefore not strictly in time order: peer 2's death line at 5.05 is pushed before the seat
  // line at 5.02.
  auto both = [&](double at, const std::string& ev, json fields) {
    t.push_back(line(at, 0, 1, ev, fields));
    t.push_back(line(at + 0.05, 1, 2, ev, fields));
  };
  t.push_back(line(0.0, 0, 1, "joined", {{"master", 1}}));
  t.push_back(line(0.1, 0, 1, "score", {{"levels", levels({})}}));
  for (int seat = 0; seat < 12; ++seat) {
    // Seat n starts with view 1001 + n. The later lines rely on this: bot 1 is view 1002, the bot
    // that leaves seat 2 is 1003, and the cases below name seats 3 to 8 by 1004 to 1009.
    const int view = 1001 + seat;
    t.push_back(line(0.2, 0, 1, "seat", {{"team", seat}, {"bot", seat != 0}, {"name", "x"}, {"view", view}}));
    t.push_back(line(0.2, 0, 1, "unit", {{"team", seat}, {"view", view}, {"pos", {0, 0, 0}}}));
  }
  t.push_back(line(1.0, 1, 2, "joined", {{"master", 1}}));
  t.push_back(line(1.1, 1, 2, "score", {{"levels", levels({})}}));
  // Peer 2 takes seat 2: the bot there goes, peer 2's unit comes a moment later.
  t.push_back(line(1.2, 0, 1, "removed", {{"team", 2}, {"view", 1003}, {"why", "replaced"}}));
  t.push_back(line(1.5, 0, 1, "seat", {{"team", 2}, {"bot", false}, {"name", "p2"}, {"view", 2001}}));
  t.push_back(line(1.5, 0, 1, "unit", {{"team", 2}, {"view", 2001}, {"pos", {0, 0, 0}}}));
  // This one point explains the rise of seat 1 from 8 to 9 in both peers' next score lines, and
  // the level 9 its death tells.
  t.push_back(line(2.0, 0, 1, "orb", {{"team", 1}, {"amount", 1}}));
  both(2.1, "score", {{"levels", levels({{1, 9}})}});
  // From here on, each hit on the bot finds what the one before left, unless a line between them
  // or the unit's death explains more: 10/10 becomes 10/9, and the next hit starts at 10/9.
  t.push_back(hit(3.0, 1, 1002, {10, 10}, 10, 9));
  t.push_back(hit(3.5, 1, 1002, {10, 9}, 10, 8));
  t.push_back(line(3.8, 0, 1, "pickup", {{"team", 1}, {"kind", 1}, {"value", 10}, {"view", 1002}}));
  t.push_back(hit(4.0, 1, 1002, {10, 10}, 10, 9));  // the shield pickup between explains it
  // The heal states the same 10/9 that the hit before it left, so the next hit starts from 10/9
  // either way.
  t.push_back(line(4.2, 0, 1, "heal", {{"team", 1}, {"view", 1002}, {"upgrade", "Self Repair"}, {"health", 10}, {"shield", 9}}));
  t.push_back(hit(4.5, 1, 1002, {10, 9}, 10, 8));
  t.push_back(hit(4.9, 1, 1002, {2, 0}, -1, 0));  // less than the last hit left is fine; this one kills
  both(5.0, "death", {{"team", 1}, {"by", 0}, {"level", 9}, {"view", 1002}});
  t.push_back(line(5.02, 0, 1, "seat", {{"team", 1}, {"bot", true}, {"name", "y"}, {"view", 1002}}));
  // The fresh bot reuses view 1002, so the view alone cannot tell the two apart. The death and
  // this new unit line separate them, and let the hit at 6.0 find 10/10 after the last one left
  // -1/0.
  t.push_back(line(5.02, 0, 1, "unit", {{"team", 1}, {"view", 1002}, {"pos", {0, 0, 0}}}));
  both(5.05, "score", {{"levels", levels({})}});  // the seat's level goes back to 8
  t.push_back(hit(6.0, 1, 1002, {10, 10}, 10, 9));  // the new bot, whole
  // Both peers still write at 20 s, well after the latest line a case adds, at 12.5 s. Cases push
  // their lines behind these two and nothing here sorts the trace, so the referee has to cope with
  // lines out of time order.
  t.push_back(line(20.0, 0, 1, "pos", {{"team", 0}, {"view", 1001}, {"pos", {0, 0, 0}}}));
  t.push_back(line(20.0, 1, 2, "pos", {{"team", 2}, {"view", 2001}, {"pos", {0, 0, 0}}}));
  return t;
}

// One small change to the clean match and what must come of it. An empty rule list means the
// change has to pass without any violation.
struct Case {
  std::string name;
  std::function<void(Trace&)> change;
  std::vector<std::string> rules;  // the violations the referee must find, by rule, in time order
};

// Keeps order and repeats, so a rule reported twice does not match a case that expects it once.
std::vector<std::string> rulesOf(const std::vector<test_support::Violation>& found) {
  std::vector<std::string> rules;
  for (const auto& v : found) rules.push_back(v.rule);
  return rules;
}

}  // namespace

// Each case edits its own copy of the clean match, so no change leaks into the next. The unchanged
// case comes first as a control: if it passes, a violation elsewhere comes from the added lines.
// Many cases stand in pairs, one just inside a rule and one just outside it, so a change to one
// should be weighed against its partner.
TEST(TraceReferee, FindsEachBrokenRuleAndNothingInACleanMatch) {
  const Case cases[] = {
      {"clean", [](Trace&) {}, {}},
      {"a level rises with no orb",
       [](Trace& t) {
         // Seat 3 goes from 8 to 10 and no orb line names it. One client's view is enough for a
         // violation.
         t.push_back(line(7.0, 0, 1, "score", {{"levels", levels({{3, 10}})}}));
       },
       {"level"}},
      {"a fresh unit takes an orb before another peer hears of its seat's reset",
       [](Trace& t) {
         t.push_back(line(7.0, 0, 1, "orb", {{"team", 8}, {"amount", 1}}));
         t.push_back(line(7.1, 0, 1, "score", {{"levels", levels({{8, 9}})}}));
         t.push_back(line(7.15, 1, 2, "score", {{"levels", levels({{8, 9}})}}));
         t.push_back(line(8.0, 0, 1, "death", {{"team", 8}, {"by", 0}, {"level", 9}, {"view", 1009}}));
         t.push_back(line(8.01, 0, 1, "score", {{"levels", levels({})}}));
         t.push_back(line(8.02, 0, 1, "seat", {{"team", 8}, {"bot", true}, {"name", "z"}, {"view", 3001}}));
         t.push_back(line(8.02, 0, 1, "unit", {{"team", 8}, {"view", 3001}, {"pos", {0, 0, 0}}}));
         // Peer 2 hears of the death only at 8.05, after this orb. Its levels run 9, 8, 9, and the
         // second rise must still be credited to the orb taken at 8.03.
         t.push_back(line(8.03, 0, 1, "orb", {{"team", 8}, {"amount", 1}}));  // it spawned onto one
         t.push_back(line(8.04, 0, 1, "score", {{"levels", levels({{8, 9}})}}));
         t.push_back(line(8.05, 1, 2, "death", {{"team", 8}, {"by", 0}, {"level", 9}, {"view", 1009}}));
         t.push_back(line(8.05, 1, 2, "score", {{"levels", levels({})}}));
         t.push_back(line(8.07, 1, 2, "score", {{"levels", levels({{8, 9}})}}));
       },
       {}},
      {"a level falls other than to 8",
       [](Trace& t) {
         // The two points explain 8 to 10, so only the fall from 10 to 9 is wrong. Both peers show
         // it, yet it counts as one violation.
         t.push_back(line(7.0, 0, 1, "orb", {{"team", 4}, {"amount", 2}}));
         for (int client : {0, 1}) {
           t.push_back(line(7.1, client, client + 1, "score", {{"levels", levels({{4, 10}})}}));
           t.push_back(line(7.2, client, client + 1, "score", {{"levels", levels({{4, 9}})}}));
         }
       },
       {"level"}},
      {"an orb never shows in the levels",
       [](Trace& t) { t.push_back(line(7.0, 0, 1, "orb", {{"team", 5}, {"amount", 1}})); },
       {"level"}},
      {"a hit finds more than the last one left",
       [](Trace& t) { t.push_back(hit(6.5, 1, 1002, {10, 10}, 10, 9)); },
       {"health"}},
      {"a fresh unit is not whole",
       [](Trace& t) { t.push_back(hit(6.5, 3, 1004, {7, 10}, 7, 9)); },
       {"fresh"}},
      {"a peer that comes later meets a unit that took hits before",
       [](Trace& t) {
         // Peer 3 comes at 10 s, meets peer 2's unit, and as the master after
         // peer 1 judges its first hit on it: the shield it finds is not new.
         t.push_back(line(10.0, 2, 3, "joined", {{"master", 1}}));
         t.push_back(line(10.0, 2, 3, "unit", {{"team", 2}, {"view", 2001}, {"pos", {0, 0, 0}}}));
         // Written out in full because hit() always speaks for client 0. Here the numbers do
         // follow the damage: a shield of 4 less 3 leaves 1.
         t.push_back(line(12.0, 2, 3, "hit",
                          {{"team", 2}, {"by", 0}, {"damage", 3}, {"was", {10, 4}}, {"health", 10}, {"shield", 1},
                           {"view", 2001}}));
       },
       {}},
      {"a seat stands empty",
       [](Trace& t) {
         t.push_back(line(7.0, 0, 1, "removed", {{"team", 6}, {"view", 1007}, {"why", "fell"}}));
         // The seat has been empty for 3 s, which is too long; the next case leaves it empty for
         // 1.5 s and passes.
         t.push_back(line(10.0, 0, 1, "unit", {{"team", 6}, {"view", 1007}, {"pos", {0, 0, 0}}}));
       },
       {"seat"}},
      {"a seat empty for a moment is fine",
       [](Trace& t) {
         t.push_back(line(7.0, 0, 1, "removed", {{"team", 6}, {"view", 1007}, {"why", "fell"}}));
         t.push_back(line(8.5, 0, 1, "unit", {{"team", 6}, {"view", 1007}, {"pos", {0, 0, 0}}}));
       },
       {}},
      {"the master role moves from a master still there",
       [](Trace& t) {
         // The claim does not excuse the move: peer 1 neither left nor handed the role over, and
         // it still writes at 20 s.
         t.push_back(line(7.0, 1, 2, "claim", {{"why", "silent"}, {"master", 1}}));
         t.push_back(line(7.1, 0, 1, "master", {{"actor", 2}}));
         t.push_back(line(7.1, 1, 2, "master", {{"actor", 2}}));
       },
       {"master"}},
      {"the master role moves from a master that left",
       [](Trace& t) {
         t.push_back(line(7.0, 0, 1, "out", {{"why", "left the room"}}));
         t.push_back(line(7.1, 1, 2, "left", {{"actor", 1}, {"team", 0}}));
         t.push_back(line(7.1, 1, 2, "master", {{"actor", 2}}));
       },
       {}},
      {"the master hands the role on",
       [](Trace& t) {
         // The old master names its successor before the role moves, and that is what sets this
         // apart from the claim above.
         t.push_back(line(7.0, 0, 1, "handover", {{"to", 2}}));
         t.push_back(line(7.1, 0, 1, "master", {{"actor", 2}}));
         t.push_back(line(7.1, 1, 2, "master", {{"actor", 2}}));
       },
       {}},
      {"the next unit takes orbs before its seat's reset reaches a peer",
       [](Trace& t) {
         // Bot 4 dies at 7.0 on the master, whose fresh bot takes an orb at
         // 7.1; the reset and the orb's point reach peer 2 only at 7.5.
         t.push_back(line(7.0, 0, 1, "death", {{"team", 4}, {"by", 0}, {"level", 8}, {"view", 1005}}));
         t.push_back(line(7.02, 0, 1, "unit", {{"team", 4}, {"view", 1005}, {"pos", {0, 0, 0}}}));  // its fresh bot
         t.push_back(line(7.1, 0, 1, "orb", {{"team", 4}, {"amount", 1}}));
         t.push_back(line(7.12, 0, 1, "score", {{"levels", levels({{4, 9}})}}));
         t.push_back(line(7.5, 1, 2, "death", {{"team", 4}, {"by", 0}, {"level", 8}, {"view", 1005}}));
         t.push_back(line(7.5, 1, 2, "score", {{"levels", levels({})}}));
         // The orb at 7.1 came after the master's death line at 7.0, so it belongs to the new unit
         // and explains this rise, although peer 2 saw the death only at 7.5.
         t.push_back(line(7.52, 1, 2, "score", {{"levels", levels({{4, 9}})}}));
       },
       {}},
      {"an orb taken before the reset still goes with it",
       [](Trace& t) {
         // Taken 0.1 s before the death on the master, this point belongs to the old unit. Peer
         // 2's rise to 9 after the reset is then left without an orb.
         t.push_back(line(6.9, 0, 1, "orb", {{"team", 4}, {"amount", 1}}));
         t.push_back(line(7.0, 0, 1, "death", {{"team", 4}, {"by", 0}, {"level", 8}, {"view", 1005}}));
         t.push_back(line(7.02, 0, 1, "unit", {{"team", 4}, {"view", 1005}, {"pos", {0, 0, 0}}}));  // its fresh bot
         t.push_back(line(7.5, 1, 2, "death", {{"team", 4}, {"by", 0}, {"level", 8}, {"view", 1005}}));
         t.push_back(line(7.52, 1, 2, "score", {{"levels", levels({{4, 9}})}}));
       },
       {"level"}},
      {"a death tells the level the orbs made before the seat's level showed it",
       [](Trace& t) {
         t.push_back(line(6.9, 0, 1, "orb", {{"team", 4}, {"amount", 2}}));
         for (int client : {0, 1}) {
           // Level 10 is 8 plus the two points, though no score line has shown it yet. Peer 1
           // never shows it at all, and its seat simply reads 8 at 7.2.
           t.push_back(line(7.0, client, client + 1, "death", {{"team", 4}, {"by", 0}, {"level", 10}, {"view", 1005}}));
           if (client == 0) t.push_back(line(7.02, 0, 1, "unit", {{"team", 4}, {"view", 1005}, {"pos", {0, 0, 0}}}));
           if (client == 1) t.push_back(line(7.1, 1, 2, "score", {{"levels", levels({{4, 10}})}}));  // late here
           t.push_back(line(7.2, client, client + 1, "score", {{"levels", levels({})}}));
         }
       },
       {}},
      {"two peers see one death differently",
       [](Trace& t) {
         t.push_back(line(7.0, 0, 1, "death", {{"team", 7}, {"by", 0}, {"level", 8}, {"view", 1008}}));
         t.push_back(line(7.02, 0, 1, "unit", {{"team", 7}, {"view", 1008}, {"pos", {0, 0, 0}}}));
         // Only the killer differs, 0 on one peer and -1 on the other. The half second between the
         // lines is not the fault, as an earlier case has the same delay and passes.
         t.push_back(line(7.5, 1, 2, "death", {{"team", 7}, {"by", -1}, {"level", 8}, {"view", 1008}}));
       },
       {"death"}},
      {"a peer in the room all along never sees a death",
       [](Trace& t) {
         // Peer 2 joined at 1.0, six seconds earlier, so its silence about this death counts
         // against the trace.
         t.push_back(line(7.0, 0, 1, "death", {{"team", 0}, {"by", -1}, {"level", 8}, {"view", 1001}}));
       },
       {"death"}},
      {"a peer that has just come tells an old death alone",
       [](Trace& t) {
         t.push_back(line(12.0, 2, 3, "joined", {{"master", 1}}));
         t.push_back(line(12.5, 2, 3, "death", {{"team", 0}, {"by", -1}, {"level", 8}, {"view", 1001}}));
       },
       {}},
      {"a peer that came just before a death need not see it",
       [](Trace& t) {
         // Peer 2 has been in the room for just 2 s here, so the missing death line is excused.
         // The unit line that follows refills the seat at once, which keeps the empty-seat rule
         // out of this case.
         t.push_back(line(3.0, 0, 1, "death", {{"team", 7}, {"by", -1}, {"level", 8}, {"view", 1008}}));
         t.push_back(line(3.02, 0, 1, "unit", {{"team", 7}, {"view", 1008}, {"pos", {0, 0, 0}}}));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace trace = cleanMatch();
    c.change(trace);
    const auto found = test_support::refereeTrace(trace);
    // The whole lists are compared, so an extra violation fails a case just as a missing one does.
    EXPECT_EQ(rulesOf(found), c.rules) << test_support::describe(found);
  }
}

// Checks the report itself rather than only the rule. Two peers show the same unexplained rise
// 0.05 s apart, and it must come out once, with the time and client of the earlier line.
TEST(TraceReferee, TellsWhenAndWhat) {
  Trace trace = cleanMatch();
  trace.push_back(line(7.0, 0, 1, "score", {{"levels", levels({{3, 10}})}}));
  trace.push_back(line(7.05, 1, 2, "score", {{"levels", levels({{3, 10}})}}));
  const auto found = test_support::refereeTrace(trace);
  ASSERT_EQ(found.size(), 1u) << "both peers saw it: one violation" << test_support::describe(found);
  EXPECT_DOUBLE_EQ(found[0].t, 7.0);
  // The text is matched exactly, including the leading blanks, the three decimals and the line
  // end, so any change to the report's wording has to be made here too.
  EXPECT_EQ(test_support::describe(found),
            "    7.000 s  level: seat 3 rose from 8 to 10 with 0 collected orb points to explain it (client 0)\n");
}
