/*
 * Shares this server's rooms with other servers through Redis and keeps a local copy of theirs.
 * Callers only touch maps under the mutex: publish() and withdraw() edit own_ and mark the name in
 * changed_, and lookups read own_ and others_. One worker thread owns the connection; it writes
 * the marked rooms to this server's hash, renews an expiring heartbeat key that carries its
 * addresses, and reads the hashes of servers whose heartbeat lives. The mutex is released before
 * Redis is called, so a slow reply holds up no lookup.
 */
#include "server/redis_directory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "net/protocol.h"
#include "net/server/server_core.h"

namespace server {

namespace {

constexpr size_t kMaxRoomsRead = 100000;  // a bound on what all servers' hashes together may make us hold
constexpr size_t kMaxServersRead = 1000;
constexpr size_t kMaxHostBytes = 253;     // the longest DNS name
constexpr size_t kMaxShardPorts = 256;    // as many as --threads allows
constexpr int kMaxFreeSeats = 255;        // a room holds at most this many peers
constexpr size_t kMaxReported = 1000;     // dropped entries remembered, so each is logged once

template <class T>
bool parseField(std::string_view text, T& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used up, so "12x" and an empty field both fail.
  return error == std::errc{} && end == text.data() + text.size();
}

// A host name or dotted address a client can be sent to; empty is "where you reached us".
bool validHost(std::string_view host) {
  return host.size() <= kMaxHostBytes && std::all_of(host.begin(), host.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
         });
}

timeval toTimeval(std::chrono::milliseconds ms) {
  // Splits into whole seconds and microseconds: 1500 ms gives 1 s and 500000 us.
  return {static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

std::string text(const redisReply* r) { return r && r->str ? std::string(r->str, r->len) : std::string(); }

}  // namespace

// Gives port|free seats|open|order|host, for example 7000|3|1|12|10.0.0.5. The room's name is the
// hash field and is not repeated here. decodeListing() must follow any change to this order.
std::string encodeListing(const RoomListing& l) {
  return std::to_string(l.port) + "|" + std::to_string(l.freeSeats) + "|" + (l.open ? "1" : "0") + "|" +
         std::to_string(l.order) + "|" + l.host;
}

// Takes data written by other servers, so each field is checked before it is used. Four bars are
// cut off in turn and the rest is the host; a further bar would end up in the host, where
// validHost() refuses it.
std::optional<RoomListing> decodeListing(const std::string& room, const std::string& server, const std::string& text) {
  if (room.empty() || room.size() > net::kMaxNameBytes) return std::nullopt;
  RoomListing l;
  l.room = room;
  l.server = server;
  std::string_view rest = text;
  std::string_view fields[4];
  for (std::string_view& f : fields) {
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    f = rest.substr(0, bar);
    rest.remove_prefix(bar + 1);
  }
  int open = 0;
  if (!parseField(fields[0], l.port) || !parseField(fields[1], l.freeSeats) || !parseField(fields[2], open) ||
      !parseField(fields[3], l.order) || l.port == 0 || l.freeSeats < 0 || l.freeSeats > kMaxFreeSeats || open < 0 ||
      open > 1 || !validHost(rest)) {
    return std::nullopt;
  }
  l.open = open == 1;
  l.host = std::string(rest);
  return l;
}

bool ServerAddresses::holds(const RoomListing& l) const {
  return l.host == host && std::find(ports.begin(), ports.end(), l.port) != ports.end();
}

std::string encodeAddresses(const ServerAddresses& a) {
  std::string out = a.host + "|";
  for (size_t i = 0; i < a.ports.size(); ++i) out += (i ? "," : "") + std::to_string(a.ports[i]);
  return out;
}

std::optional<ServerAddresses> decodeAddresses(const std::string& text) {
  const size_t bar = text.find('|');
  if (bar == std::string::npos || !validHost(std::string_view(text).substr(0, bar))) return std::nullopt;
  ServerAddresses a;
  a.host = text.substr(0, bar);
  std::string_view rest = std::string_view(text).substr(bar + 1);
  while (!rest.empty() && a.ports.size() < kMaxShardPorts) {
    // Without a further comma the item runs to the end of the text, so the last port is read like
    // the others.
    const size_t comma = std::min(rest.find(','), rest.size());
    uint16_t port = 0;
    if (!parseField(rest.substr(0, comma), port) || port == 0) return std::nullopt;
    a.ports.push_back(port);
    // The step over the comma is capped, because after the last port there is none and removing
    // one character too many is undefined.
    rest.remove_prefix(std::min(comma + 1, rest.size()));
  }
  // Text left over means there were more ports than the limit, and the whole entry is refused
  // instead of being cut short.
  if (!rest.empty() || a.ports.empty()) return std::nullopt;
  return a;
}

RedisDirectory::RedisDirectory(Settings settings, LogFn log, MetricsRegistry* metrics)
    : settings_(std::move(settings)), log_(std::move(log)) {
  if (metrics) {
    roundTrip_ = &metrics->histogram("torvane_directory_round_trip_seconds", "Time Redis took to answer a command",
                                     {0.0005, 0.001, 0.002, 0.005, 0.01, 0.05, 0.1, 0.5});
    errors_ = &metrics->counter("torvane_directory_errors_total",
                                "Redis commands that failed or were refused, and connections that could not be made");
    droppedListings_ = &metrics->counter("torvane_directory_dropped_listings_total",
                                         "Listings of other servers left out as damaged, oversized or at an address "
                                         "their server did not publish");
  }
  // Started last: the worker uses the metric pointers without a lock, so they must be set before
  // it runs.
  worker_ = std::thread([this] { run(); });
}

// Setting the flag under the mutex keeps the worker from missing it between its check and its
// wait. The join may take as long as the Redis call in progress and the removal of this server's
// keys.
RedisDirectory::~RedisDirectory() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void RedisDirectory::publish(RoomListing listing) {
  {
    std::lock_guard lock(mutex_);
    auto it = own_.find(listing.room);
    // A room published again keeps its first order number, so updating its seats does not change
    // its age among the open rooms.
    listing.order = it == own_.end() ? nextOrder_++ : it->second.order;
    listing.server = settings_.serverId;
    // Marks the name before the listing is moved from. As a set, it folds several updates between
    // two flushes into one write of the latest state.
    changed_.insert(listing.room);
    own_[listing.room] = std::move(listing);
  }
  wake_.notify_all();
}

void RedisDirectory::withdraw(const std::string& room) {
  {
    std::lock_guard lock(mutex_);
    // A room that was not listed leaves no mark, so withdrawing twice costs no Redis command.
    if (!own_.erase(room)) return;
    changed_.insert(room);
  }
  wake_.notify_all();
}

std::optional<RoomListing> RedisDirectory::findOpen(const std::vector<std::string>& passBy) const {
  std::lock_guard lock(mutex_);
  // Rooms held here come first; another server's room is offered only when none of ours fits. The
  // result is copied because the pointer is good only while the mutex is held.
  const RoomListing* best = oldestJoinable(own_, passBy);
  if (!best) best = oldestJoinable(others_, passBy);
  return best ? std::optional<RoomListing>(*best) : std::nullopt;
}

std::optional<RoomListing> RedisDirectory::find(const std::string& room) const {
  std::lock_guard lock(mutex_);
  if (auto it = own_.find(room); it != own_.end()) return it->second;
  if (auto it = others_.find(room); it != others_.end()) return it->second;
  return std::nullopt;
}

bool RedisDirectory::connected() const {
  std::lock_guard lock(mutex_);
  return connectedFlag_;
}

void RedisDirectory::announce(std::string host, std::vector<uint16_t> ports) {
  {
    std::lock_guard lock(mutex_);
    ownAddresses_ = encodeAddresses({std::move(host), std::move(ports)});
    // Makes the worker send a heartbeat on its next pass, so the new addresses do not wait for the
    // regular beat.
    beatSoon_ = true;
  }
  wake_.notify_all();
}

ServiceHealth::Report RedisDirectory::status() const {
  std::lock_guard lock(mutex_);
  const std::string where = "directory: redis at " + settings_.address.describe();
  if (connectedFlag_) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2f", lastRoundTripMs_);
    return {true, where + ": connected, round trip " + ms + " ms\n"};
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - problemSince_).count();
  return {false, where + ": unreachable for " + std::to_string(seconds) + " s (" + lastProblem_ + ")\n"};
}

void RedisDirectory::run() {
  Clock::time_point nextBeat{}, nextRead{}, nextTry{};
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // An empty time point lies in the past, which makes the beat due at once.
    if (std::exchange(beatSoon_, false)) nextBeat = {};
    lock.unlock();
    const Clock::time_point now = Clock::now();
    if (!redis_ && now >= nextTry) {
      nextTry = now + settings_.retry;
      // publishAll() has already sent a heartbeat, so the next one is due a third of the ttl
      // later. With a ttl of 9000 ms that is every 3000 ms, which leaves room for a beat to fail
      // before the key expires.
      if (connect() && publishAll()) nextBeat = now + settings_.ttl / 3;
    }
    if (redis_) {
      // Any step may lose the connection and clear redis_, so the later ones run only while the
      // earlier ones succeed.
      bool ok = flushChanges();
      if (ok && now >= nextBeat) {
        ok = heartbeat();
        nextBeat = now + settings_.ttl / 3;
      }
      if (ok && now >= nextRead) {
        readOthers();
        nextRead = now + settings_.refresh;
      }
    }
    lock.lock();
    // A change wakes the worker only while connected. Otherwise a room changed during an outage
    // would keep the condition true and the loop would spin until Redis came back.
    wake_.wait_for(lock, std::chrono::milliseconds(20),
                   [this] { return stop_ || beatSoon_ || (!changed_.empty() && redis_); });
  }
  // The cleanup calls take the mutex themselves, so it must be free here.
  lock.unlock();
  if (redis_) removeOwnKeys();
  disconnect();
}

bool RedisDirectory::connect() {
  // Bounds the connection attempt and, through redisSetTimeout, each later command, so an
  // unresponsive Redis holds the worker for about half a second per call.
  const timeval timeout = toTimeval(std::chrono::milliseconds(500));
  redis_ = redisConnectWithTimeout(settings_.address.host.c_str(), settings_.address.port, timeout);
  if (!redis_ || redis_->err) {
    // The error text lies inside the context that lost() frees; it is copied into the string
    // argument before that happens.
    lost(redis_ ? redis_->errstr : "cannot connect");
    return false;
  }
  redisSetTimeout(redis_, timeout);
  return authenticate();
}

// AUTH (as the URL's user, or the default one) and the database; a refusal
// lets the connection go and is reported once, as a lost Redis is.
bool RedisDirectory::authenticate() {
  std::string refusal;
  const RedisAddress& a = settings_.address;
  if (!a.password.empty()) {
    std::vector<std::string> auth = {"AUTH"};
    if (!a.user.empty()) auth.push_back(a.user);
    auth.push_back(a.password);
    if (!command(auth, &refusal)) {
      // A null redis_ means the connection broke during the command and call() has already
      // reported it. Only a real refusal is reported here.
      if (redis_) lost("AUTH refused: " + refusal);
      return false;
    }
  }
  // A new connection starts in database 0, so that one needs no SELECT.
  if (a.database != 0 && !command({"SELECT", std::to_string(a.database)}, &refusal)) {
    if (redis_) lost("SELECT refused: " + refusal);
    return false;
  }
  return true;
}

void RedisDirectory::disconnect() {
  if (redis_) redisFree(redis_);
  redis_ = nullptr;
  std::lock_guard lock(mutex_);
  connectedFlag_ = false;
}

// Must be called without the mutex, which it takes itself. Failed retries after a loss keep the
// time of the first failure, so status() shows the length of the whole outage, and they log
// nothing until publishAll() has succeeded again.
void RedisDirectory::lost(const std::string& why) {
  disconnect();
  if (errors_) errors_->add();
  {
    std::lock_guard lock(mutex_);
    if (!lossReported_ && everConnected_) problemSince_ = Clock::now();
    lastProblem_ = why;
  }
  if (lossReported_) return;
  lossReported_ = true;
  const std::string where = "directory: redis at " + settings_.address.describe();
  log_(engine::LogLevel::Warning, where + (everConnected_ ? " lost (" : " unreachable (") + why +
                                      "); rooms stay served here, retrying");
}

// One command, its arguments passed as they are (room names come from
// clients: nothing in them is read as part of the command).
RedisDirectory::Reply RedisDirectory::call(const std::vector<std::string>& args) {
  // After a loss the remaining calls of a sequence end here with an empty reply and do not count
  // as further errors.
  if (!redis_) return Reply(nullptr, freeReplyObject);
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  const Clock::time_point start = Clock::now();
  Reply reply(static_cast<redisReply*>(redisCommandArgv(redis_, static_cast<int>(argv.size()), argv.data(),
                                                        lengths.data())),
              freeReplyObject);
  // No reply at all means the connection failed, and hiredis cannot reuse such a context. A
  // refusal by Redis is a reply of its own and is left to the caller.
  if (!reply) {
    lost(redis_->errstr[0] ? redis_->errstr : "no reply");
    return reply;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (roundTrip_) roundTrip_->observe(seconds);
  std::lock_guard lock(mutex_);
  lastRoundTripMs_ = seconds * 1000.0;
  return reply;
}

// False covers both a lost connection, already handled in call(), and a refusal. A caller that
// passes refusal gets the text and reports it itself; otherwise it is logged here.
bool RedisDirectory::command(const std::vector<std::string>& args, std::string* refusal) {
  const Reply reply = call(args);
  if (!reply) return false;
  if (reply->type != REDIS_REPLY_ERROR) return true;
  if (errors_) errors_->add();
  if (refusal) *refusal = text(reply.get());
  else log_(engine::LogLevel::Warning, "directory: redis refused " + args[0] + ": " + text(reply.get()));
  return false;
}

bool RedisDirectory::publishAll() {
  std::vector<std::string> hset = {"HSET", roomsKey(settings_.serverId)};
  size_t rooms = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [name, listing] : own_) hset.insert(hset.end(), {name, encodeListing(listing)});
    rooms = own_.size();
    // Cleared under the same lock as the copy: what is marked so far is in the copy, and what
    // changes afterwards is marked anew for flushChanges().
    changed_.clear();
  }
  // The old hash goes first, since it may list rooms that were withdrawn while Redis was away.
  if (!command({"DEL", roomsKey(settings_.serverId)})) return false;
  // HSET without any field is an error, so a server with no rooms skips it.
  if (rooms > 0 && !command(hset)) return false;
  // Comes after the HSET because the hash was just made anew and has no expiry until the heartbeat
  // sets one.
  if (!heartbeat()) return false;
  {
    std::lock_guard lock(mutex_);
    connectedFlag_ = true;
  }
  const std::string where = "directory: redis at " + settings_.address.describe();
  if (lossReported_ || !everConnected_) {
    log_(engine::LogLevel::Info, where + (everConnected_ ? " back; " : " connected; ") + "published " +
                                     std::to_string(rooms) + " rooms");
  }
  everConnected_ = true;
  lossReported_ = false;
  return true;
}

bool RedisDirectory::flushChanges() {
  std::vector<std::string> hset = {"HSET", roomsKey(settings_.serverId)};
  std::vector<std::string> hdel = {"HDEL", roomsKey(settings_.serverId)};
  std::set<std::string> taken;
  {
    std::lock_guard lock(mutex_);
    if (changed_.empty()) return true;
    taken.swap(changed_);
    for (const std::string& name : taken) {
      // Writes what holds now and not what happened: a room withdrawn and published again since
      // the last flush is simply set.
      auto it = own_.find(name);
      if (it == own_.end()) hdel.push_back(name);
      else hset.insert(hset.end(), {name, encodeListing(it->second)});
    }
  }
  // Two elements are just the command and its key, which means there is nothing to send. With room
  // a updated and room b withdrawn, one HSET carries a and one HDEL carries b.
  const bool ok = (hset.size() == 2 || command(hset)) && (hdel.size() == 2 || command(hdel));
  if (!ok) {
    // Written again in full once Redis is back.
    std::lock_guard lock(mutex_);
    // The names are added to any marks made meanwhile, and their listings are looked up again on
    // the next flush.
    changed_.insert(taken.begin(), taken.end());
  }
  return ok;
}

bool RedisDirectory::heartbeat() {
  const std::string ttl = std::to_string(settings_.ttl.count());
  std::string addresses;
  {
    std::lock_guard lock(mutex_);
    addresses = ownAddresses_;
  }
  // The key's expiry is what declares a dead server gone. The hash gets the same life, and PEXPIRE
  // on a server without rooms finds no key, which is not an error.
  return command({"SET", serverKey(settings_.serverId), addresses, "PX", ttl}) &&
         command({"PEXPIRE", roomsKey(settings_.serverId), ttl});
}

// Every server but this one whose heartbeat lives, by its key.
std::vector<std::string> RedisDirectory::liveServers() {
  const std::string pattern = settings_.prefix + "server:*";
  const std::string keyStart = settings_.prefix + "server:";
  std::vector<std::string> servers;
  std::string cursor = "0";
  // SCAN returns a part of the keys with each call and ends when its cursor is back at 0. It may
  // name a key twice, which does no harm since readServer() adds a room only once.
  do {
    const Reply reply = call({"SCAN", cursor, "MATCH", pattern, "COUNT", "100"});
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return {};
    cursor = text(reply->element[0]);
    const redisReply* keys = reply->element[1];
    for (size_t i = 0; i < keys->elements && servers.size() < kMaxServersRead; ++i) {
      const std::string id = text(keys->element[i]).substr(keyStart.size());
      if (id != settings_.serverId) servers.push_back(id);
    }
  } while (cursor != "0" && servers.size() < kMaxServersRead);
  return servers;
}

bool RedisDirectory::readOthers() {
  std::map<std::string, RoomListing> found;
  for (const std::string& id : liveServers()) {
    if (!redis_) return false;
    readServer(id, found);
  }
  // A connection lost midway leaves the previous others_ in place, so a half-read list does not
  // replace it. The new map is built without the lock and swapped in whole.
  if (!redis_) return false;
  std::lock_guard lock(mutex_);
  others_.swap(found);
  return true;
}

// One live server's rooms, each only at an address its heartbeat names.
void RedisDirectory::readServer(const std::string& id, std::map<std::string, RoomListing>& found) {
  const Reply beat = call({"GET", serverKey(id)});
  if (!beat || beat->type != REDIS_REPLY_STRING) return;  // gone since the scan
  const auto addresses = decodeAddresses(text(beat.get()));
  if (!addresses) return reportDropped("server " + printable(id), "its heartbeat names no address");
  // The size is asked for first, so that an oversized hash is refused before its contents are
  // fetched into memory.
  const Reply size = call({"HLEN", roomsKey(id)});
  if (!size || size->type != REDIS_REPLY_INTEGER) return;
  if (static_cast<size_t>(size->integer) > settings_.maxRoomsPerServer) {
    return reportDropped("server " + printable(id), "it lists " + std::to_string(size->integer) + " rooms, more than " +
                                             std::to_string(settings_.maxRoomsPerServer));
  }
  const Reply rooms = call({"HGETALL", roomsKey(id)});
  if (!rooms || rooms->type != REDIS_REPLY_ARRAY) return;
  // HGETALL answers with names and values in turn, so 3 rooms make 6 elements. The limit counts
  // the rooms of all servers read in this pass, because found is shared between them.
  for (size_t i = 0; i + 1 < rooms->elements && found.size() < kMaxRoomsRead; i += 2) {
    const std::string room = text(rooms->element[i]);
    const auto listing = decodeListing(room, id, text(rooms->element[i + 1]));
    if (!listing) {
      // The name may be the oversized part, so it is cut before it goes into the log.
      reportDropped("room " + printable(room.substr(0, net::kMaxNameBytes)) + " of server " + printable(id),
                    "damaged or oversized");
    } else if (!addresses->holds(*listing)) {
      reportDropped("room " + printable(room) + " of server " + printable(id),
                    "at " + listing->host + ":" + std::to_string(listing->port) + ", not an address its server published");
    } else {
      // When two servers list the same room name, the one read first stays.
      found.emplace(room, *listing);
    }
  }
}

void RedisDirectory::reportDropped(const std::string& what, const std::string& why) {
  if (droppedListings_) droppedListings_->add();
  // The counter rises on each read, but a given entry and reason is logged once, as the same
  // damage would otherwise be logged at every refresh. Once the memory is full, new entries are
  // counted only.
  if (reported_.size() >= kMaxReported || !reported_.insert(what + why).second) return;
  log_(engine::LogLevel::Warning, "directory: left out " + what + ": " + why);
}

void RedisDirectory::removeOwnKeys() {
  // Lets other servers drop these rooms at their next read instead of waiting for the keys to
  // expire.
  command({"DEL", roomsKey(settings_.serverId), serverKey(settings_.serverId)});
}

}  // namespace server
