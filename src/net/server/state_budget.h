#pragma once
// Everything all rooms keep (values, kept calls and objects, peers), counted
// against one budget for the whole server. A room holds its part through a
// Charge, which gives it back when the room goes; a write that would take the
// server past the budget is refused.

#include <cstddef>

namespace server {

class StateBudget {
 public:
  explicit StateBudget(size_t limit) : limit_(limit) {}
  StateBudget(const StateBudget&) = delete;
  StateBudget& operator=(const StateBudget&) = delete;

  size_t used() const { return used_; }
  size_t limit() const { return limit_; }

  class Charge {
   public:
    explicit Charge(StateBudget& budget) : budget_(budget) {}
    ~Charge() { set(0); }
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;

    size_t bytes() const { return bytes_; }
    // Whether this holder may grow (or shrink) to `total`.
    bool fits(size_t total) const { return total <= bytes_ || budget_.used_ - bytes_ + total <= budget_.limit_; }
    void set(size_t total) {
      budget_.used_ = budget_.used_ - bytes_ + total;
      bytes_ = total;
    }

   private:
    StateBudget& budget_;
    size_t bytes_ = 0;
  };

 private:
  size_t limit_;
  size_t used_ = 0;
};

}  // namespace server
