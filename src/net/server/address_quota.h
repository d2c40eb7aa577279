#pragma once
// How many connections each address holds, for a whole server process: every
// shard's core counts against one quota, so an address cannot hold the cap
// once per shard. Only connecting and letting go take its lock; nothing on
// the relay path touches it.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class AddressQuota {
 public:
  explicit AddressQuota(size_t perAddress) : perAddress_(perAddress) {}
  AddressQuota(const AddressQuota&) = delete;
  AddressQuota& operator=(const AddressQuota&) = delete;

  // Counts one more connection from `address`; false (counting nothing)
  // when it already holds the cap. `held` is what it held before.
  bool take(const std::string& address, size_t& held);
  void giveBack(const std::string& address);
  size_t held(const std::string& address) const;
  size_t perAddress() const { return perAddress_; }

 private:
  const size_t perAddress_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, size_t> held_;
};

}  // namespace server
