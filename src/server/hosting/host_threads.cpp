/*
 * Steps host worlds on a fixed set of threads, each with a lane through which host() hands it
 * orders. A world is made and stepped on its lane's thread alone, so the lists of worlds need no
 * lock. Each pass of run() makes the worlds ordered, steps every world one frame and sleeps until
 * the next is due. stop() ends and joins the threads; kill() does the same but keeps the
 * unfinished worlds.
 */
#include "server/hosting/host_threads.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "engine/time.h"
#include "server/hosting/host_world.h"

namespace server {

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kBehindSeconds = 1.0;  // later than this behind real time is logged

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What the heap holds now; around a world's making, roughly what the world
// holds. Under an allocator that keeps no such count (a sanitizer's), the
// resident size stands in.
double heapBytes() {
  const double heap = static_cast<double>(mallinfo2().uordblks);
  if (heap > 0) return heap;
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

const std::vector<double> kFrameBounds = {0.0005, 0.001, 0.002, 0.004, 0.008, 0.0167, 0.033, 0.1};
}  // namespace

// Whole division: 16 cores give 4 threads, while 3, or 0 when the count is unknown, give 0 and are
// raised to 1.
size_t HostThreads::defaultThreads() { return std::max<size_t>(1, std::thread::hardware_concurrency() / 4); }

HostThreads::HostThreads(HostThreadsSettings settings, MetricsRegistry& metrics, LogPrinter& printer)
    : settings_(settings),
      printer_(printer),
      rooms_(metrics.gauge("torvane_hosted_rooms", "Rooms hosted by this server's own worlds")),
      memory_(metrics.gauge("torvane_host_memory_bytes", "Heap the host worlds took as they were made")),
      frame_(metrics.histogram("torvane_host_frame_seconds", "Time one host world takes for one frame", kFrameBounds)),
      cpu_(metrics.counter("torvane_host_cpu_seconds_total", "CPU time of the host threads")),
      behind_(metrics.counter("torvane_host_behind_total", "Times a host thread fell a second behind real time")) {
  metrics.addCollector([this] {
    rooms_.set(static_cast<double>(liveRooms_.load()));
    memory_.set(liveMemory_.load());
  });
  for (size_t i = 0; i < std::max<size_t>(1, settings_.threads); ++i) lanes_.push_back(std::make_unique<Lane>());
  // Started only once lanes_ is full: run() reads the vector, which must not grow meanwhile.
  for (size_t i = 0; i < lanes_.size(); ++i) lanes_[i]->thread = std::thread([this, i] { run(i); });
}

HostThreads::~HostThreads() {
  stop();
  killedWorlds_.clear();
}

void HostThreads::host(std::shared_ptr<HostLink> link, uint64_t seed) {
  Lane& lane = *lanes_[nextLane_.fetch_add(1) % lanes_.size()];
  std::lock_guard lock(lane.mutex);
  lane.orders.push_back({std::move(link), seed});
}

void HostThreads::stop() {
  // Seen only at the top of run()'s loop, so a join waits for the frame being stepped and the
  // sleep after it.
  stop_ = true;
  for (auto& lane : lanes_)
    if (lane->thread.joinable()) lane->thread.join();
}

void HostThreads::kill() {
  // Set before stop_, so a thread that leaves its loop because of this call finds it set.
  killed_ = true;
  stop();
}

void HostThreads::takeOrders(Lane& lane, std::vector<std::unique_ptr<HostWorld>>& worlds, std::vector<double>& memory) {
  std::vector<Order> orders;
  {
    std::lock_guard lock(lane.mutex);
    // Swapped out so that worlds are made without the lock held and host() need not wait for them.
    orders.swap(lane.orders);
  }
  for (Order& o : orders) {
    // The heap figure covers more than this thread, so others can push the difference either way;
    // a negative one counts as 0.
    const double before = heapBytes();
    worlds.push_back(std::make_unique<HostWorld>(o.seed, std::move(o.link), settings_.emptySeconds));
    memory.push_back(std::max(0.0, heapBytes() - before));
    liveMemory_ = liveMemory_.load() + memory.back();
    ++liveRooms_;
  }
}

void HostThreads::stepAll(std::vector<std::unique_ptr<HostWorld>>& worlds, std::vector<double>& memory) {
  // The index moves on only past a world that stays: an erase brings the next one to i, and memory
  // must lose the same entry.
  for (size_t i = 0; i < worlds.size();) {
    const auto start = Clock::now();
    worlds[i]->step(engine::Time::kFixedFrame);
    frame_.observe(std::chrono::duration<double>(Clock::now() - start).count());
    if (!worlds[i]->finished()) {
      ++i;
      continue;
    }
    printer_.write(engine::LogLevel::Info, "host: room " + worlds[i]->roomName() + " closed", -1);
    liveMemory_ = liveMemory_.load() - memory[i];
    --liveRooms_;
    worlds.erase(worlds.begin() + static_cast<long>(i));
    memory.erase(memory.begin() + static_cast<long>(i));
  }
}

// Frames are due at fixed times of the wall clock; a late one is stepped at
// once, so game time keeps up with real time.
void HostThreads::run(size_t index) {
  Lane& lane = *lanes_[index];
  std::vector<std::unique_ptr<HostWorld>> worlds;
  std::vector<double> memory;
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(engine::Time::kFixedFrame));
  auto due = Clock::now();
  double cpu = threadCpuSeconds();
  while (!stop_) {
    takeOrders(lane, worlds, memory);
    stepAll(worlds, memory);
    // Counted from the last due time, not from now: at 0.3 s late, sleep_until() returns at once
    // and frames run back to back until the lag is gone.
    due += frame;
    const double late = std::chrono::duration<double>(Clock::now() - due).count();
    if (late > kBehindSeconds) {
      behind_.add(1);
      printer_.write(engine::LogLevel::Warning,
                     "host thread " + std::to_string(index) + " is " + std::to_string(late) + " s behind real time with " +
                         std::to_string(worlds.size()) + " rooms",
                     -1);
      // Past the limit the lag is dropped: a thread 1.2 s late starts afresh from now and does not
      // step the missed frames.
      due = Clock::now();  // told once a second at most
    }
    std::this_thread::sleep_until(due);
    const double now = threadCpuSeconds();
    cpu_.add(now - cpu);
    cpu = now;
  }
  // Worlds still open leave the count here; unless killed, they are destroyed as run() returns.
  liveRooms_ -= static_cast<long>(worlds.size());
  // Killed: the worlds fall silent where they stand, their links open until this object goes.
  if (killed_) {
    std::lock_guard lock(killedMutex_);
    for (auto& w : worlds) killedWorlds_.push_back(std::move(w));
  }
}

}  // namespace server
