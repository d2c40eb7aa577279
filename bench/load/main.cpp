// torvane-load: rooms of simulated peers against a running torvane-server.
// Prints deliveries per second, the share delivered, latency percentiles,
// its own CPU use and, from the server's /metrics, the server's CPU and memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "load/load_options.h"
#include "load/load_report.h"
#include "load/load_worker.h"

namespace {

using namespace load;

// A given process id wins over HTTP. An empty result does not stop the run; it only leaves server
// figures out.
std::optional<ServerSample> sampleServer(const LoadOptions& o) {
  return o.serverPid > 0 ? readProcessSample(o.serverPid) : readServerSample(o.host, o.httpPort);
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User plus system time of all threads in this process. Only differences are of use: 30 s more
// over a 20 s window is 1.5 cores.
double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void sleepUntil(double runClock, double startTime) {
  // A time already past gives a negative wait and returns at once, so a late caller does not slip
  // further.
  const double wait = runClock - (steadySeconds() - startTime);
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

// The soak's progress: one line every `every` seconds of the measured window.
void watch(const LoadOptions& o, const RunClock& clock, double startTime,
           const std::vector<std::unique_ptr<LoadWorker>>& workers) {
  const double end = clock.measureEnd.load();
  // The tiny margin keeps the last line when repeated adding lands just above the end: every 5 s
  // over 20 s gives four lines.
  for (double t = clock.measureStart.load() + o.reportEvery; t <= end + 1e-9; t += o.reportEvery) {
    sleepUntil(t, startTime);
    uint64_t disconnects = 0;
    for (const auto& w : workers) disconnects += w->disconnectsSoFar();
    const auto server = sampleServer(o);
    // A memory figure of -1 means that the server gave no sample this time.
    std::fprintf(stderr, "progress t=%.0fs disconnects=%llu server_rss_bytes=%.0f\n", t - clock.measureStart.load(),
                 static_cast<unsigned long long>(disconnects), server ? server->residentBytes : -1.0);
  }
}

}  // namespace

// Exits with 2 when there are no options to run with, 1 when a worker failed, and 0 once the
// report is printed.
int main(int argc, char** argv) {
  const auto options = parseOptions(argc, argv);
  if (!options) return 2;
  const LoadOptions& o = *options;
  const double startTime = steadySeconds();
  LoadReport report;
  report.rooms = o.rooms;
  report.threads = o.threads;
  report.seconds = o.seconds;
  // Must come before the workers connect: it is the baseline for memory per room.
  report.serverBefore = sampleServer(o);

  RunClock clock;
  std::vector<std::unique_ptr<LoadWorker>> workers;
  for (int t = 0; t < o.threads; ++t) {
    // Neighbouring shares meet without gap or overlap: 10 rooms on 3 threads give 0 to 3, 3 to 6
    // and 6 to 10, the end not included.
    const int first = o.rooms * t / o.threads, last = o.rooms * (t + 1) / o.threads;
    workers.push_back(std::make_unique<LoadWorker>(o, first, last - first, clock, startTime));
    report.peers += workers.back()->peerCount();
  }
  std::vector<std::thread> threads;
  // Each thread refers to an element of the vector, so no worker may be added from here on.
  for (auto& w : workers) threads.emplace_back([&w] { w->run(); });

  auto anyFailed = [&] {
    for (const auto& w : workers) {
      if (w->failed()) return true;
    }
    return false;
  };
  auto allReady = [&] {
    for (const auto& w : workers) {
      if (!w->ready()) return false;
    }
    return true;
  };
  while (!allReady() && !anyFailed()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  if (!anyFailed()) {
    const double now = steadySeconds() - startTime;
    // Both times are stored before the phase changes, as workers read them when they start
    // sending. Ready at 4 s with the default options, the window runs from 7 to 27 s.
    clock.measureStart = now + o.warmup;
    clock.measureEnd = now + o.warmup + o.seconds;
    clock.phase = static_cast<int>(Phase::Traffic);
    sleepUntil(clock.measureStart.load(), startTime);
    const double cpuStart = processCpuSeconds();
    report.serverStart = sampleServer(o);
    // Blocks until the last progress line; the sleep after it covers what is left of the window.
    if (o.reportEvery > 0) watch(o, clock, startTime, workers);
    sleepUntil(clock.measureEnd.load(), startTime);
    report.clientCpuCores = (processCpuSeconds() - cpuStart) / o.seconds;
    report.serverEnd = sampleServer(o);
    // Workers stop sending but go on receiving, so messages sent late in the window can still be
    // counted.
    clock.phase = static_cast<int>(Phase::Drain);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // what is still on its way
  }
  clock.phase = static_cast<int>(Phase::Done);
  // The counts are not atomic, so they are read only after every thread has ended.
  for (std::thread& t : threads) t.join();

  for (const auto& w : workers) {
    // One failed worker drops the whole report, since the sums would lack its rooms.
    if (w->failed()) {
      std::fprintf(stderr, "torvane-load: %s\n", w->failure().c_str());
      return 1;
    }
    const WorkerCounts& c = w->counts();
    WorkerCounts& all = report.counts;
    all.streamsSent += c.streamsSent, all.callsSent += c.callsSent;
    all.streamsExpected += c.streamsExpected, all.callsExpected += c.callsExpected;
    all.streamsReceived += c.streamsReceived, all.callsReceived += c.callsReceived;
    all.streamBytes += c.streamBytes;
    all.wireBytesReceived += c.wireBytesReceived, all.datagramsReceived += c.datagramsReceived;
    all.unplannedDisconnects += c.unplannedDisconnects;
    // Percentiles of separate workers cannot be averaged, so the slots are added and the
    // percentile is taken from the sum.
    all.latency.merge(c.latency);
  }
  std::fputs((o.json ? reportJson(report, o) + "\n" : reportText(report, o)).c_str(), stdout);
  return 0;
}
