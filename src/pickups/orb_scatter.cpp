/*
 * Turns each announced wreck into orbs tagged with its view and moment, their indices counting up
 * from 0.
 */
#include "pickups/orb_scatter.h"

#include "combat/wreck_news.h"
#include "pickups/orb_drops.h"

namespace pickups {

void OrbScatter::onEnabled() {
  wrecks_ = combat::wreckNews(world()).subscribe([this](const combat::Wreck& wreck) {
    scatterOrbs(world(), wreck.drops, wreck.level, wreck.at, wreck.rotation, {wreck.view, wreck.moment, 0});
  });
}

}  // namespace pickups
