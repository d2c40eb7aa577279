// A killing hit and its death on a bare world: what the death tells its
// watchers, with no display, brain or pickups there to hear it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bare_world.h"
#include "combat/damage.h"
#include "combat/death_news.h"
#include "combat/wreck_news.h"

using rules_test::BareWorld;

namespace {

struct Heard {
  std::vector<combat::Death> news;
  std::vector<int> wreckLevels;
  std::vector<int32_t> wreckViews;
  std::vector<combat::UnitDied> died;
  int deathsOver = 0;
};

// Listens to everything a unit's death announces, on the world and on the unit.
class Listener {
 public:
  Listener(engine::World& world, combat::Player& unit) {
    subs_.push_back(combat::deathNews(world).subscribe([this](const combat::Death& d) { heard.news.push_back(d); }));
    subs_.push_back(combat::wreckNews(world).subscribe([this](const combat::Wreck& w) {
      heard.wreckLevels.push_back(w.level);
      heard.wreckViews.push_back(w.view);
    }));
    subs_.push_back(unit.events.died.subscribe([this](const combat::UnitDied& d) { heard.died.push_back(d); }));
    subs_.push_back(unit.events.deathOver.subscribe([this] { ++heard.deathsOver; }));
  }
  Heard heard;

 private:
  std::vector<engine::Subscription> subs_;
};

}  // namespace

// The killer's seat, the level the master judged and the unit's view reach
// every watcher; a bot whose death this master judged is to be replaced here.
TEST(BareDeath, AKillingHitTellsEveryWatcherWhoDiedAtWhatLevelAndByWhom) {
  struct Case {
    const char* what;
    int victimSeat;
    std::optional<int> shooterSeat;  // none: the shooter's unit is gone
    int level;
    int by;
    bool replaceHere;
  };
  const Case cases[] = {
      {"a bot shot by the human", 3, 0, 8, 0, true},
      {"a bot shot by a bot", 4, 7, 40, 7, true},
      {"a bot shot by a unit that has gone", 5, std::nullopt, 24, -1, true},
      {"the human shot by a bot", 0, 2, 56, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BareWorld bare;
    combat::Player& victim = bare.unit(c.victimSeat);
    combat::Player* shooter = c.shooterSeat ? &bare.unit(*c.shooterSeat) : nullptr;
    bare.setLevel(c.victimSeat, c.level);
    bare.setShared(victim, 1, 0);
    Listener listener(bare.world(), victim);
    {
      engine::World::Scope in(bare.world());
      combat::TakeDamage(victim, bare.shot(shooter, 3));
    }
    bare.step(2);  // the death call goes out and comes back
    const Heard& heard = listener.heard;
    ASSERT_EQ(heard.news.size(), 1u);
    EXPECT_EQ(heard.news[0].team, c.victimSeat);
    EXPECT_EQ(heard.news[0].by, c.by);
    EXPECT_EQ(heard.news[0].level, c.level);
    EXPECT_EQ(heard.wreckLevels, std::vector<int>{c.level}) << "its wreck is worth the judged level";
    EXPECT_EQ(heard.wreckViews, std::vector<int32_t>{victim.GetView().viewId()});
    ASSERT_EQ(heard.died.size(), 1u);
    EXPECT_EQ(heard.died[0].killer, shooter ? &shooter->sceneObject() : nullptr);
    EXPECT_EQ(heard.died[0].replaceHere, c.replaceHere);
    EXPECT_FALSE(victim.isAlive);
    EXPECT_FALSE(victim.sceneObject().activeFlag()) << "hidden on this peer";
  }
}

// The dead human's own second call ends its match: alive again, and its
// watchers hear that the death is over; a bot never gets one.
TEST(BareDeath, TheHumansSecondCallEndsItsDeathForItsWatchers) {
  BareWorld bare;
  combat::Player& me = bare.human();
  bare.setShared(me, 1, 0);
  Listener listener(bare.world(), me);
  {
    engine::World::Scope in(bare.world());
    combat::TakeDamage(me, bare.shot(&bare.unit(6), 3));
  }
  bare.step(2);
  ASSERT_FALSE(me.isAlive);
  EXPECT_EQ(listener.heard.deathsOver, 0);
  {
    engine::World::Scope in(bare.world());
    me.CmdPlayerDead();
  }
  bare.step(2);
  EXPECT_EQ(listener.heard.deathsOver, 1);
  EXPECT_EQ(listener.heard.news.size(), 1u) << "the second call is no second death";
}
