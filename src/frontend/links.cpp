#include "frontend/links.h"

#include "services/platform_services.h"

namespace frontend {

const SocialPage Links::kFacebook{"fb://page/torvaneclash", "https://www.facebook.com/torvaneclash"};
const SocialPage Links::kTwitter{"twitter://user?screen_name=torvaneclash", "https://twitter.com/torvaneclash"};
const SocialPage Links::kYoutube{"vnd.youtube://www.youtube.com/@torvaneclash", "https://www.youtube.com/@torvaneclash"};

void Links::onStart() {
  auto bind = [this](const engine::Ref<engine::Button>& control, void (Links::*open)()) {
    if (control) subscriptions_.push_back(control->clicked.subscribe([this, open] { (this->*open)(); }));
  };
  bind(facebookControl, &Links::OpenFacebook);
  bind(twitterControl, &Links::OpenTwitter);
  bind(youtubeControl, &Links::OpenYoutube);
}

// A pause or resume since the last link means the network's application
// opened; that one event is used up here.
engine::Routine Links::openPage(SocialPage page) {
  services::platform().urls().open(page.appAddress);
  co_await engine::WaitForSeconds(kAppWait);
  if (mIsAppLeft) {
    mIsAppLeft = false;
    co_return;
  }
  services::platform().urls().open(page.webAddress);
}

}  // namespace frontend
