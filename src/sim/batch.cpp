/*
 * Plays seeded matches on worker threads and gives out their lines in order of index. Workers draw
 * indices from a shared atomic counter and put finished lines into a map under a mutex; the
 * calling thread takes out the line that is due, runs the callbacks and finally joins the workers.
 * The first exception keeps new matches from starting.
 */
#include "sim/batch.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/match_run.h"

namespace sim {

namespace {
// What the workers share with the thread that writes: finished lines by match.
struct Finished {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, std::string> lines;
  std::string error;
  int running = 0;
};

void work(const BatchOptions& options, std::atomic<int>& next, Finished& finished) {
  for (;;) {
    int index = next.fetch_add(1);
    if (index >= options.matches) break;
    std::string line, error;
    try {
      line = toJsonLine(playMatch({index, matchSeed(options.seed, index), options.seconds, options.withPlayer}));
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::lock_guard lock(finished.mutex);
    if (error.empty()) {
      finished.lines.emplace(index, std::move(line));
    } else if (finished.error.empty()) {
      finished.error = error;
      next.store(options.matches);  // no new matches; the ones running finish
    }
    finished.changed.notify_all();
  }
  std::lock_guard lock(finished.mutex);
  // Lowered under the lock and after the worker's last line is stored, so once the writer sees 0
  // no further line can come.
  --finished.running;
  finished.changed.notify_all();
}
}  // namespace

BatchOutcome runBatch(const BatchOptions& options, const std::function<void(const std::string&)>& line,
                      const std::function<void(int)>& progress) {
  BatchOutcome outcome;
  std::atomic<int> next{0};
  Finished finished;
  // At least one worker starts even for zero matches; it finds no index to play and leaves.
  const int jobs = std::max(1, std::min(options.jobs, options.matches));
  finished.running = jobs;
  std::vector<std::thread> workers;
  for (int j = 0; j < jobs; ++j) workers.emplace_back(work, std::cref(options), std::ref(next), std::ref(finished));
  std::unique_lock lock(finished.mutex);
  for (;;) {
    finished.changed.wait(lock, [&] { return finished.lines.count(outcome.done) || finished.running == 0; });
    auto it = finished.lines.find(outcome.done);
    if (it == finished.lines.end()) break;  // every worker is done and this match never came
    std::string text = std::move(it->second);
    finished.lines.erase(it);
    lock.unlock();  // writing must not hold the workers up
    line(text);
    ++outcome.done;
    progress(outcome.done);
    lock.lock();
  }
  outcome.error = finished.error;
  lock.unlock();
  for (std::thread& w : workers) w.join();
  return outcome;
}

}  // namespace sim
