/*
 * Gives the engine tests one list of lines in which the order of calls can be compared, even
 * across several objects. A Recorder puts its tag before each entry, as in "a.awake", and the
 * Journal tells whether a line is present and where it first stands.
 */
#pragma once
// A behaviour that writes every entry point it receives into a shared journal.

#include <string>
#include <vector>

#include "engine/world.h"

struct Journal {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
  bool has(const std::string& s) const {
    for (auto& l : lines)
      if (l == s) return true;
    return false;
  }
  // Index of the first line equal to s, or -1.
  int at(const std::string& s) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == s) return static_cast<int>(i);
    return -1;
  }
};

class Recorder : public engine::Behaviour {
 public:
  Recorder(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
  void onWake() override { note("awake"); }
  void onEnabled() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFrame() override {
    if (recordFrames) note("update");
  }
  void onLateFrame() override {
    if (recordFrames) note("late");
  }
  void onDisabled() override { note("disable"); }
  void onDestroyed() override { note("destroy"); }
  void onSpawned() override { note("spawn"); }
  void onDespawned() override { note("despawn"); }
  // Update and late are noted only once a test sets this, so stepping frames otherwise adds no
  // lines.
  bool recordFrames = false;

 private:
  void note(const std::string& what) { journal_.add(tag_ + "." + what); }
  // Held by reference, so the journal must outlive the Recorder; tests declare it before the
  // world.
  Journal& journal_;
  std::string tag_;
};
