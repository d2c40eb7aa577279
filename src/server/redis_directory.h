#pragma once
// The room directory shared by several servers through one Redis. Each
// server writes its own rooms into a hash of its own and keeps a heartbeat
// key; both carry a time to live that the heartbeat renews, so the rooms of a
// server that dies leave the directory within that time. Other servers' rooms
// are read into memory every `refresh`, so a lookup never waits on Redis.
//
// All Redis traffic runs on a worker thread. When Redis goes away the server
// keeps its rooms and its players and says so once; it retries, and once
// Redis is back it publishes every room it holds again.
//
// Keys, under `prefix`: server:<id> (the heartbeat), rooms:<id> (room name ->
// "port|free seats|open|order|host").

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "server/redis_address.h"
#include "server/room_directory.h"

struct redisContext;

namespace server {

class RedisDirectory : public RoomDirectory {
 public:
  struct Settings {
    RedisAddress address;
    std::string serverId;
    std::chrono::milliseconds ttl{3000};
    std::chrono::milliseconds refresh{200};
    std::chrono::milliseconds retry{500};
    std::string prefix = "torvane:";
  };
  using LogFn = std::function<void(engine::LogLevel, const std::string&)>;

  RedisDirectory(Settings settings, LogFn log);
  // Stops the worker and removes this server's keys, so its rooms go at once.
  ~RedisDirectory() override;
  RedisDirectory(const RedisDirectory&) = delete;
  RedisDirectory& operator=(const RedisDirectory&) = delete;

  void publish(RoomListing listing) override;
  void withdraw(const std::string& room) override;
  std::optional<RoomListing> findOpen(const std::vector<std::string>& passBy = {}) const override;
  std::optional<RoomListing> find(const std::string& room) const override;

  bool connected() const;

 private:
  using Clock = std::chrono::steady_clock;
  void run();
  bool connect();
  void disconnect();
  void lost(const std::string& why);
  bool command(const std::vector<std::string>& args);
  bool flushChanges();
  bool heartbeat();
  bool readOthers();
  bool publishAll();
  void removeOwnKeys();
  std::string serverKey(const std::string& id) const { return settings_.prefix + "server:" + id; }
  std::string roomsKey(const std::string& id) const { return settings_.prefix + "rooms:" + id; }

  Settings settings_;
  LogFn log_;
  redisContext* redis_ = nullptr;  // the worker's alone
  bool everConnected_ = false;
  bool lossReported_ = false;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool connectedFlag_ = false;
  uint64_t nextOrder_ = 1;
  std::map<std::string, RoomListing> own_;
  std::set<std::string> changed_;  // own rooms not yet written
  std::map<std::string, RoomListing> others_;
  std::thread worker_;
};

// A listing as stored in a server's hash, and back; nothing for a damaged entry.
std::string encodeListing(const RoomListing& listing);
std::optional<RoomListing> decodeListing(const std::string& room, const std::string& server, const std::string& text);

}  // namespace server
