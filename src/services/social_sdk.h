#pragma once
// The social network's platform SDK: the game only starts it, without
// callbacks. On a desktop there is nothing to connect to, so the stand-in
// says in the log that it started.

#include "engine/log.h"

namespace services {

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual void initialize() = 0;
};

class DesktopSocialSdk : public SocialSdk {
 public:
  explicit DesktopSocialSdk(engine::Log& log) : log_(log) {}
  void initialize() override { log_.info("social: SDK initialised (desktop: no social network to connect to)"); }

 private:
  engine::Log& log_;
};

}  // namespace services
