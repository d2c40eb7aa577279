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
// Keys, under `prefix`: server:<id> (the heartbeat, holding where that
// server's shards listen: "host|port,port,..."), rooms:<id> (room name ->
// "port|free seats|open|order|host").
//
// Only servers write the directory (a Redis password or ACL user keeps
// others out), but what is read from it is still checked: a listing counts
// only while its server beats and only at an address that server published,
// and a damaged or oversized entry, or a hash of more rooms than a server
// holds, is dropped with a log line. Players are never sent where no server
// of ours said it listens.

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
#include "server/metrics.h"
#include "server/redis_address.h"
#include "server/room_directory.h"
#include "server/service_health.h"

struct redisContext;
struct redisReply;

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
    size_t maxRoomsPerServer = 10000;  // a hash of more is not a server's: it is skipped whole
  };
  using LogFn = std::function<void(engine::LogLevel, const std::string&)>;

  // With `metrics`, the round trip and the errors are counted there.
  RedisDirectory(Settings settings, LogFn log, MetricsRegistry* metrics = nullptr);
  // Stops the worker and removes this server's keys, so its rooms go at once.
  ~RedisDirectory() override;
  RedisDirectory(const RedisDirectory&) = delete;
  RedisDirectory& operator=(const RedisDirectory&) = delete;

  void publish(RoomListing listing) override;
  void withdraw(const std::string& room) override;
  std::optional<RoomListing> findOpen(const std::vector<std::string>& passBy = {}) const override;
  std::optional<RoomListing> find(const std::string& room) const override;

  bool connected() const;
  // Where this server's shards listen, published with every heartbeat: only
  // listings at these addresses are taken by the other servers. Once every
  // shard is bound.
  void announce(std::string host, std::vector<uint16_t> ports);
  // For /health: whether Redis answers, and if not, why.
  ServiceHealth::Report status() const;

 private:
  using Clock = std::chrono::steady_clock;
  void run();
  bool connect();
  void disconnect();
  void lost(const std::string& why);
  using Reply = std::unique_ptr<::redisReply, void (*)(void*)>;
  // Sends one command, timed; null (after letting the connection go) when Redis did not answer.
  Reply call(const std::vector<std::string>& args);
  // True when Redis did what it was asked; a refusal is logged, or kept in `refusal` when given.
  bool command(const std::vector<std::string>& args, std::string* refusal = nullptr);
  bool authenticate();
  std::vector<std::string> liveServers();
  void readServer(const std::string& id, std::map<std::string, RoomListing>& found);
  void reportDropped(const std::string& what, const std::string& why);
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
  std::set<std::string> reported_;  // dropped entries already logged, so a read every `refresh` says each once
  Histogram* roundTrip_ = nullptr;
  Counter* errors_ = nullptr;
  Counter* droppedListings_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool connectedFlag_ = false;
  std::string lastProblem_ = "not connected yet";
  Clock::time_point problemSince_ = Clock::now();
  double lastRoundTripMs_ = 0.0;
  std::string ownAddresses_;  // what the heartbeat holds
  bool beatSoon_ = false;     // the addresses changed: the next pass beats
  uint64_t nextOrder_ = 1;
  std::map<std::string, RoomListing> own_;
  std::set<std::string> changed_;  // own rooms not yet written
  std::map<std::string, RoomListing> others_;
  std::thread worker_;
};

// A listing as stored in a server's hash, and back; nothing for a damaged or
// oversized entry (a room name or host longer than a client takes, a host
// that is no host name).
std::string encodeListing(const RoomListing& listing);
std::optional<RoomListing> decodeListing(const std::string& room, const std::string& server, const std::string& text);

// Where a server's shards listen, as its heartbeat holds it, and back.
struct ServerAddresses {
  std::string host;
  std::vector<uint16_t> ports;
  bool holds(const RoomListing& l) const;
  bool operator==(const ServerAddresses&) const = default;
};
std::string encodeAddresses(const ServerAddresses& addresses);
std::optional<ServerAddresses> decodeAddresses(const std::string& text);

}  // namespace server
