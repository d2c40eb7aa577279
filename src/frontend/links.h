#pragma once
// The maker's pages on three social networks. A link first tries the
// network's own application; if the game was not paused a second later (the
// application did not take over), it opens the web page instead.

#include <string>

#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

struct SocialPage {
  std::string appAddress;
  std::string webAddress;
};

class Links : public engine::Behaviour {
 public:
  static constexpr double kAppWait = 1;  // seconds for the other application to take over
  static const SocialPage kFacebook, kTwitter, kYoutube;

  bool mIsAppLeft = false;
  engine::Ref<engine::Button> facebookControl;
  engine::Ref<engine::Button> twitterControl;
  engine::Ref<engine::Button> youtubeControl;

  void OpenFacebook() { startRoutine(openPage(kFacebook)); }
  void OpenTwitter() { startRoutine(openPage(kTwitter)); }
  void OpenYoutube() { startRoutine(openPage(kYoutube)); }

  void onStart() override;
  void onPauseChanged(bool) override { mIsAppLeft = true; }

 private:
  engine::Routine openPage(SocialPage page);
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace frontend
