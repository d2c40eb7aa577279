#pragma once
// A rate with a burst: `burst` tokens at most, refilled at `perSecond`. What
// comes in takes tokens; when there are not enough, the sender is over its rate.

#include <algorithm>

namespace server {

class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double perSecond, double burst, double now) : perSecond_(perSecond), burst_(burst), tokens_(burst), at_(now) {}

  // Takes `amount` at server time `now`; false (taking nothing) when there is not enough.
  bool take(double amount, double now) {
    tokens_ = std::min(burst_, tokens_ + std::max(0.0, now - at_) * perSecond_);
    at_ = std::max(at_, now);
    if (tokens_ < amount) return false;
    tokens_ -= amount;
    return true;
  }

 private:
  double perSecond_ = 0.0;
  double burst_ = 0.0;
  double tokens_ = 0.0;
  double at_ = 0.0;
};

}  // namespace server
