#pragma once
// Who this application is to the platform: its identifier and where its page
// in the platform's store lives. A release build sets the published values;
// the ones here lead to a reserved example address, never to someone's site.

#include <string>

namespace engine {

struct AppIdentity {
  std::string applicationId = "com.torvane.clash";
  std::string storePagePrefix = "https://store.torvane.example/app/";

  std::string storePage() const { return storePagePrefix + applicationId; }
};

}  // namespace engine
