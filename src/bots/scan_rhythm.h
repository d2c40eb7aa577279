#pragma once
// How a bot scans: bursts of scans half a second apart, then a pause without
// looking. Online the rhythm is drawn at random; offline it is the game's
// difficulty and follows how many upgrades the local human holds, so a
// player who does well meets bots that look more often and rest less.

namespace bots {

constexpr float kFirstScanDelay = 2.5f;  // a fresh bot looks round only after this
constexpr float kScanInterval = 0.5f;

struct ScanRhythm {
  int burst;  // scans in a burst, the first enemy seen starts the count
  float shortestPause, longestPause;  // seconds, drawn uniformly between
};

// Online: bursts of 5 to 12 scans, pauses of 1 to 2 seconds.
constexpr int kOnlineShortestBurst = 5;
constexpr int kOnlineLongestBurst = 12;
constexpr float kOnlineShortestPause = 1;
constexpr float kOnlineLongestPause = 2;

// Offline, by the local human's upgrade count.
constexpr ScanRhythm offlineRhythm(int heldUpgrades) {
  if (heldUpgrades < 7) return {2, 7.5f, 14};
  if (heldUpgrades < 10) return {3, 5.5f, 10};
  if (heldUpgrades < 12) return {4, 3.5f, 6.5f};
  return {10, 0.5f, 0.5f};
}

}  // namespace bots
