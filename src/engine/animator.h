#pragma once
// Animation state as data: parameters that behaviours set and read, a
// playback speed and the state being played. Drawing it is the renderer's job.

#include <map>
#include <string>

#include "engine/object.h"

namespace engine {

class Animator : public Component {
 public:
  void setBool(const std::string& name, bool value) { bools_[name] = value; }
  bool getBool(const std::string& name) const { return find(bools_, name, false); }
  void setInteger(const std::string& name, int value) { ints_[name] = value; }
  int getInteger(const std::string& name) const { return find(ints_, name, 0); }
  void setFloat(const std::string& name, float value) { floats_[name] = value; }
  float getFloat(const std::string& name) const { return find(floats_, name, 0.0f); }

  void play(std::string state) {
    state_ = std::move(state);
    ++plays_;
  }
  const std::string& currentState() const { return state_; }
  int playCount() const { return plays_; }

  float speed = 1.0f;

 private:
  template <class V>
  static V find(const std::map<std::string, V>& m, const std::string& key, V fallback) {
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
  }
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::string state_;
  int plays_ = 0;
};

}  // namespace engine
