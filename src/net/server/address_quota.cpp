/*
 * Keeps a locked count per address, stored only while above zero; each successful take needs one
 * giveBack.
 */
#include "net/server/address_quota.h"

namespace server {

bool AddressQuota::take(const std::string& address, size_t& held) {
  std::lock_guard lock(mutex_);
  size_t& count = held_[address];
  held = count;
  if (count >= perAddress_) {
    // Happens only with a cap of 0, where the lookup above has just inserted this entry.
    if (count == 0) held_.erase(address);
    return false;
  }
  ++count;
  return true;
}

void AddressQuota::giveBack(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(address);
  if (it == held_.end()) return;
  // A count of 1 drops the entry, so departed addresses don't pile up.
  if (--it->second == 0) held_.erase(it);
}

size_t AddressQuota::held(const std::string& address) const {
  std::lock_guard lock(mutex_);
  auto it = held_.find(address);
  return it == held_.end() ? 0 : it->second;
}

}  // namespace server
