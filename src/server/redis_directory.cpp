/*
 * Keeps this server's rooms in Redis and a copy of the other servers' rooms in memory. publish()
 * and withdraw() only change own_ and mark the name in changed_; the worker in run() carries the
 * marks to Redis, renews the expiry and replaces others_. Lookups read the two maps and do no
 * network work. mutex_ guards the maps and the stop and connected flags, while redis_,
 * everConnected_ and lossReported_ are the worker's. The worker releases mutex_ before each
 * command, so a slow Redis does not hold up callers.
 */
#include "server/redis_directory.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace server {

namespace {

using ReplyPtr = std::unique_ptr<redisReply, decltype(&freeReplyObject)>;

// Compared with the map that readOthers() fills for all servers together.
constexpr size_t kMaxRoomsRead = 100000;  // a bound on what one server's hash may make us hold

template <class T>
bool parseField(std::string_view text, T& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

// Splits into whole seconds and microseconds: 1500 ms gives 1 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds ms) {
  return {static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

}  // namespace

// The host goes last because it is the one free text; decodeListing() takes everything after the
// fourth bar as host, so the field order must match there.
std::string encodeListing(const RoomListing& l) {
  return std::to_string(l.port) + "|" + std::to_string(l.freeSeats) + "|" + (l.open ? "1" : "0") + "|" +
         std::to_string(l.order) + "|" + l.host;
}

// "7001|3|1|12|" gives port 7001, three free seats, open, order 12 and an empty host. Fewer than
// four bars, or a number that does not parse in full, gives nothing.
std::optional<RoomListing> decodeListing(const std::string& room, const std::string& server, const std::string& text) {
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
  // Parsing straight into the field's type also refuses overflow: 70000 does not fit the port.
  if (!parseField(fields[0], l.port) || !parseField(fields[1], l.freeSeats) || !parseField(fields[2], open) ||
      !parseField(fields[3], l.order) || l.port == 0 || l.freeSeats < 0 || open < 0 || open > 1) {
    return std::nullopt;
  }
  l.open = open == 1;
  l.host = std::string(rest);
  return l;
}

// The thread starts in the body, when all the members that run() uses have been initialised.
RedisDirectory::RedisDirectory(Settings settings, LogFn log) : settings_(std::move(settings)), log_(std::move(log)) {
  worker_ = std::thread([this] { run(); });
}

// stop_ is set under the mutex so that the worker cannot miss it between testing its condition and
// going to sleep. The join also waits for the removal of the keys.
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
    // A room published again keeps its order and thus its place in the queue for random joins; one
    // withdrawn in between gets a new number.
    listing.order = it == own_.end() ? nextOrder_++ : it->second.order;
    listing.server = settings_.serverId;
    changed_.insert(listing.room);
    own_[listing.room] = std::move(listing);
  }
  wake_.notify_all();
}

void RedisDirectory::withdraw(const std::string& room) {
  {
    std::lock_guard lock(mutex_);
    if (!own_.erase(room)) return;
    // A marked name that is no longer in own_ is what tells flushChanges() to delete the field.
    changed_.insert(room);
  }
  wake_.notify_all();
}

// Another server's room is considered only when none here can be joined. The listing is copied
// under the lock, since the pointer leads into a map that other threads change.
std::optional<RoomListing> RedisDirectory::findOpen(const std::vector<std::string>& passBy) const {
  std::lock_guard lock(mutex_);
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

// The time points start at the clock's epoch, so the first connection attempt is due at once. All
// network work happens between unlock and lock.
void RedisDirectory::run() {
  Clock::time_point nextBeat{}, nextRead{}, nextTry{};
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    const Clock::time_point now = Clock::now();
    if (!redis_ && now >= nextTry) {
      nextTry = now + settings_.retry;
      // publishAll() has just sent a heartbeat, so the next is due after a third of the time to
      // live: 1000 ms for the default 3000. A late beat or two thus does not expire the keys.
      if (connect() && publishAll()) nextBeat = now + settings_.ttl / 3;
    }
    if (redis_) {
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
    // Wakes early for a stop, or for a change that can be written now. Without a connection,
    // changes do not count, or the wait would return at once for as long as one is pending. The 20
    // ms limit lets the timers above be checked.
    wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_ || (!changed_.empty() && redis_); });
  }
  lock.unlock();
  if (redis_) removeOwnKeys();
  disconnect();
}

// AUTH comes before SELECT because a Redis with a password refuses other commands until then.
bool RedisDirectory::connect() {
  const timeval timeout = toTimeval(std::chrono::milliseconds(500));
  redis_ = redisConnectWithTimeout(settings_.address.host.c_str(), settings_.address.port, timeout);
  if (!redis_ || redis_->err) {
    lost(redis_ ? redis_->errstr : "cannot connect");
    return false;
  }
  // The timeout given on connecting does not cover later commands; without this one a silent Redis
  // could block the worker, and the destructor waiting for it.
  redisSetTimeout(redis_, timeout);
  if (!settings_.address.password.empty() && !command({"AUTH", settings_.address.password})) return false;
  if (settings_.address.database != 0 && !command({"SELECT", std::to_string(settings_.address.database)})) return false;
  return true;
}

// Takes mutex_ itself, so neither this nor lost() may be called with the lock held.
void RedisDirectory::disconnect() {
  if (redis_) redisFree(redis_);
  redis_ = nullptr;
  std::lock_guard lock(mutex_);
  connectedFlag_ = false;
}

// Logs the first failure only; later ones stay quiet until publishAll() succeeds and clears
// lossReported_. The reason is a string of its own, because disconnect() frees the context that
// held the text.
void RedisDirectory::lost(const std::string& why) {
  disconnect();
  if (lossReported_) return;
  lossReported_ = true;
  const std::string where = "directory: redis at " + settings_.address.describe();
  log_(engine::LogLevel::Warning, where + (everConnected_ ? " lost (" : " unreachable (") + why +
                                      "); rooms stay served here, retrying");
}

// One command, its arguments passed as they are (room names come from
// clients: nothing in them is read as part of the command).
bool RedisDirectory::command(const std::vector<std::string>& args) {
  if (!redis_) return false;
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  ReplyPtr reply(static_cast<redisReply*>(redisCommandArgv(redis_, static_cast<int>(argv.size()), argv.data(),
                                                           lengths.data())),
                 freeReplyObject);
  // No reply means the connection itself failed, and hiredis cannot use the context again, so it
  // is dropped. An error reply below leaves the connection in place.
  if (!reply) {
    lost(redis_->errstr[0] ? redis_->errstr : "no reply");
    return false;
  }
  if (reply->type == REDIS_REPLY_ERROR) {
    log_(engine::LogLevel::Warning, "directory: redis refused " + args[0] + ": " + std::string(reply->str, reply->len));
    return false;
  }
  return true;
}

// Deletes the hash before writing it, so rooms withdrawn during an outage do not linger. The marks
// can be cleared along with the copy, as it already holds every change made so far.
bool RedisDirectory::publishAll() {
  std::vector<std::string> hset = {"HSET", roomsKey(settings_.serverId)};
  size_t rooms = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [name, listing] : own_) hset.insert(hset.end(), {name, encodeListing(listing)});
    rooms = own_.size();
    changed_.clear();
  }
  if (!command({"DEL", roomsKey(settings_.serverId)})) return false;
  // HSET without any field is an error, so a server with no rooms skips it.
  if (rooms > 0 && !command(hset)) return false;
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

// Takes the marks out under the lock and writes after releasing it. A room changed meanwhile is
// marked anew and goes out in the next round.
bool RedisDirectory::flushChanges() {
  std::vector<std::string> hset = {"HSET", roomsKey(settings_.serverId)};
  std::vector<std::string> hdel = {"HDEL", roomsKey(settings_.serverId)};
  std::set<std::string> taken;
  {
    std::lock_guard lock(mutex_);
    if (changed_.empty()) return true;
    taken.swap(changed_);
    for (const std::string& name : taken) {
      auto it = own_.find(name);
      if (it == own_.end()) hdel.push_back(name);
      else hset.insert(hset.end(), {name, encodeListing(it->second)});
    }
  }
  // Size 2 means just the command and the key, so there is nothing to send.
  const bool ok = (hset.size() == 2 || command(hset)) && (hdel.size() == 2 || command(hdel));
  if (!ok) {
    // Written again in full once Redis is back.
    std::lock_guard lock(mutex_);
    changed_.insert(taken.begin(), taken.end());
  }
  return ok;
}

// Readers look only for the presence of the server key, not its value. PEXPIRE on a missing hash,
// as when there are no rooms, answers 0 and not an error.
bool RedisDirectory::heartbeat() {
  const std::string ttl = std::to_string(settings_.ttl.count());
  return command({"SET", serverKey(settings_.serverId), "alive", "PX", ttl}) &&
         command({"PEXPIRE", roomsKey(settings_.serverId), ttl});
}

// Every live server but this one, by its heartbeat key; then their rooms.
bool RedisDirectory::readOthers() {
  const std::string pattern = settings_.prefix + "server:*";
  const std::string keyStart = settings_.prefix + "server:";
  std::vector<std::string> servers;
  // SCAN both starts and ends with cursor 0, so the test comes after the first call.
  std::string cursor = "0";
  do {
    ReplyPtr reply(static_cast<redisReply*>(
                       redisCommand(redis_, "SCAN %b MATCH %b COUNT 100", cursor.data(), cursor.size(),
                                    pattern.data(), pattern.size())),
                   freeReplyObject);
    if (!reply) return lost(redis_->errstr[0] ? redis_->errstr : "no reply"), false;
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return false;
    cursor.assign(reply->element[0]->str, reply->element[0]->len);
    const redisReply* keys = reply->element[1];
    for (size_t i = 0; i < keys->elements; ++i) {
      const std::string key(keys->element[i]->str, keys->element[i]->len);
      const std::string id = key.substr(keyStart.size());
      if (id != settings_.serverId) servers.push_back(id);
    }
  } while (cursor != "0");

  std::map<std::string, RoomListing> found;
  for (const std::string& id : servers) {
    const std::string key = roomsKey(id);
    ReplyPtr reply(static_cast<redisReply*>(redisCommand(redis_, "HGETALL %b", key.data(), key.size())),
                   freeReplyObject);
    if (!reply) return lost(redis_->errstr[0] ? redis_->errstr : "no reply"), false;
    if (reply->type != REDIS_REPLY_ARRAY) continue;
    // HGETALL answers with names and values in turn, hence the step of two. A damaged entry is
    // skipped alone, and emplace keeps the first listing when a room name turns up twice.
    for (size_t i = 0; i + 1 < reply->elements && found.size() < kMaxRoomsRead; i += 2) {
      const std::string room(reply->element[i]->str, reply->element[i]->len);
      const std::string text(reply->element[i + 1]->str, reply->element[i + 1]->len);
      if (auto listing = decodeListing(room, id, text)) found.emplace(room, std::move(*listing));
    }
  }
  // The new map is complete before it is swapped in, so lookups see no half-read state and the
  // lock is held briefly.
  std::lock_guard lock(mutex_);
  others_.swap(found);
  return true;
}

void RedisDirectory::removeOwnKeys() {
  command({"DEL", roomsKey(settings_.serverId), serverKey(settings_.serverId)});
}

}  // namespace server
