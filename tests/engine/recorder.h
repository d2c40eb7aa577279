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
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override {
    if (recordFrames) note("update");
  }
  void lateUpdate() override {
    if (recordFrames) note("late");
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void onSpawn() override { note("spawn"); }
  void onDespawn() override { note("despawn"); }
  bool recordFrames = false;

 private:
  void note(const std::string& what) { journal_.add(tag_ + "." + what); }
  Journal& journal_;
  std::string tag_;
};
