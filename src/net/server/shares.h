#pragma once
// What each writer holds of one kind of a room's kept state (its values, or
// its kept calls and objects). The room's cap on that state is shared out: a
// writer may hold only its share, so one that fills its part never crowds out
// a later writer. Writers are counted by address, so a peer that leaves and
// comes back finds what it left still counted.

#include <cstddef>
#include <map>
#include <string>

namespace server {

struct Holding {
  size_t count = 0;
  size_t bytes = 0;
};

class Shares {
 public:
  Shares(size_t maxCount, size_t maxBytes, double share);

  const Holding& of(const std::string& writer) const;
  // Whether a writer holding `after` would stay within its share.
  bool withinShare(const Holding& after) const;
  void add(const std::string& writer, size_t count, size_t bytes);
  void remove(const std::string& writer, size_t count, size_t bytes);
  size_t writers() const { return held_.size(); }

 private:
  size_t maxCount_;
  size_t maxBytes_;
  std::map<std::string, Holding> held_;
};

}  // namespace server
