/*
 * Fetches a document of text values over HTTP without holding up the game. fetch() starts a worker
 * on a job shared by both threads, the worker fills it in under the job's mutex, and beforeFrame()
 * takes it over on the main thread, updates the values and then raises the event. A failed fetch
 * falls back to the copy on disk, or to no values at all. While job_ is set a fetch is under way,
 * and there is never a second one beside it.
 */
#include "services/remote_config.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/atomic_file.h"

namespace services {

namespace {
constexpr const char* kConfigPath = "/config";
constexpr int kHttpOk = 200;

struct Target {
  std::string origin;  // scheme://host[:port]
  std::string path;
};

std::optional<Target> splitUrl(const std::string& url, std::string& error) {
  const size_t scheme = url.find("://");
  const std::string name = scheme == std::string::npos ? "" : url.substr(0, scheme);
  if (name != "http" && name != "https") {
    error = "the address must start with http:// or https://";
    return std::nullopt;
  }
  const size_t slash = url.find('/', scheme + 3);
  Target t{url.substr(0, slash), slash == std::string::npos ? "/" : url.substr(slash)};
  if (t.origin.size() <= scheme + 3) {
    error = "the address names no host";
    return std::nullopt;
  }
  return t;
}

void setTimeouts(httplib::Client& client, double seconds) {
  // The client takes seconds and microseconds apart: 2.5 becomes 2 and 500000.
  const auto whole = static_cast<time_t>(seconds);
  const auto micros = static_cast<time_t>((seconds - static_cast<double>(whole)) * 1e6);
  client.set_connection_timeout(whole, micros);
  client.set_read_timeout(whole, micros);
  client.set_write_timeout(whole, micros);
}

// Plain words for the failures a player's log is likely to show.
std::string describe(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection: return "no connection to the server";
    case httplib::Error::ConnectionTimeout: return "timed out connecting";
    case httplib::Error::Read: return "no answer in time";
    default: return "HTTP error " + httplib::to_string(error);
  }
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// What the worker thread fills in; the main thread reads it once `done` is set.
struct RemoteConfig::Job {
  std::string url;
  double timeout = kTimeoutSeconds;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::optional<ConfigValues> values;
  std::string error;

  void run() {
    // The request fills locals without the lock, so isDone() on the main thread never waits for
    // the network.
    std::string why;
    std::optional<ConfigValues> got;
    if (auto target = splitUrl(url, why)) {
      httplib::Client client(target->origin);
      setTimeouts(client, timeout);
      if (auto answer = client.Get(target->path); !answer)
        why = describe(answer.error());
      else if (answer->status != kHttpOk)
        why = "the server answered " + std::to_string(answer->status);
      else
        got = parseConfigDocument(answer->body, why);
    }
    // Result and flag change under one lock, so whoever sees done set also sees the finished
    // values and error.
    std::lock_guard lock(mutex);
    values = std::move(got);
    error = std::move(why);
    done = true;
    finished.notify_all();
  }
  bool isDone() {
    std::lock_guard lock(mutex);
    return done;
  }
};

RemoteConfig::RemoteConfig(engine::World& world) : world_(world) {}

// A fetch still under way is left to finish on its own: it touches only its job.
RemoteConfig::~RemoteConfig() {
  // Destroying a joinable std::thread would terminate the program. The worker's lambda holds its
  // own share of the job, so a detached worker can still write to it after this object is gone.
  if (!worker_.joinable()) return;
  if (job_ && job_->isDone())
    worker_.join();
  else
    worker_.detach();
}

std::string configAddressOn(const std::string& host) {
  return "http://" + host + ":" + std::to_string(kConfigHttpPort) + kConfigPath;
}

void RemoteConfig::fetch(const std::string& url) {
  if (job_) return;
  job_ = std::make_shared<Job>();
  job_->url = url;
  job_->timeout = timeoutSeconds;
  askedInFrame_ = world_.time().frameCount();
  // Assigning over a joinable thread would terminate too; beforeFrame() joins the old worker
  // before it clears job_, so the check above rules that out.
  worker_ = std::thread([job = job_] { job->run(); });
}

bool RemoteConfig::waitForAnswer(double seconds) {
  if (!job_) return true;
  std::unique_lock lock(job_->mutex);
  // True when the answer is there, false when the time ran out first.
  return job_->finished.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return job_->done; });
}

std::string RemoteConfig::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void RemoteConfig::beforeFrame() {
  // Waits only from the frame after the one that asked. The limit leaves room for connecting and
  // reading plus a second: 11 s for a timeout of 5.
  if (job_ && answerInNextFrame && world_.time().frameCount() > askedInFrame_) waitForAnswer(2 * job_->timeout + 1);
  if (!job_ || !job_->isDone()) return;
  worker_.join();
  // job_ is emptied before the event is raised, so a handler may start the next fetch at once.
  std::shared_ptr<Job> job = std::move(job_);
  job_.reset();
  complete(*job);
  fetchCompleted.raise(origin_);
}

std::string RemoteConfig::cacheFile() const {
  const auto& prefsFile = world_.prefs().file();
  // Without a preferences file the name is empty, which turns the copy off for both writing and
  // reading.
  return prefsFile.empty() ? std::string() : (prefsFile.parent_path() / kCacheFileName).string();
}

void RemoteConfig::complete(Job& job) {
  const std::string cache = cacheFile();
  if (job.values) {
    values_ = std::move(*job.values);
    origin_ = ConfigOrigin::Remote;
    std::string why;
    // Failing to keep the copy costs only a warning; the fresh values are already in use.
    if (!cache.empty() && !engine::replaceFileAtomically(cache, writeConfigDocument(values_), why))
      world_.log().warning("remote config: cannot keep a copy in " + cache + ": " + why);
    return;
  }
  world_.log().info("remote config: fetch from " + job.url + " failed: " + job.error);
  std::string why;
  std::optional<std::string> bytes = cache.empty() ? std::nullopt : readFile(cache);
  std::optional<ConfigValues> kept = bytes ? parseConfigDocument(*bytes, why) : std::nullopt;
  // A copy that cannot be opened is passed over quietly; only one that opens but does not parse is
  // warned about.
  if (bytes && !kept) world_.log().warning("remote config: the copy in " + cache + " cannot be read: " + why);
  // The values in memory are replaced after a failure as well; with an empty map, getString()
  // returns its fallback for every key.
  values_ = kept ? std::move(*kept) : ConfigValues{};
  origin_ = kept ? ConfigOrigin::Cached : ConfigOrigin::Default;
}

}  // namespace services
