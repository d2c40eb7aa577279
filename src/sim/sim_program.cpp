/*
 * Runs the simulator from options to exit code: it makes the output folder, plays a batch into
 * matches.jsonl unless an existing file was named, then reads the file back and writes the report
 * in three forms. A fresh run and a run over an old file therefore go through the same parsing and
 * differ only in where the text comes from. A step that fails tells why on err and ends the run,
 * so later steps can count on the earlier ones.
 */
#include "sim/sim_program.h"

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sim/balance_report.h"
#include "sim/batch.h"
#include "sim/match_record.h"
#include "sim/progress.h"
#include "sim/report_writers.h"

namespace sim {

namespace {
// On Linux ru_maxrss counts kilobytes, so this divisor gives megabytes.
constexpr double kKilobytesPerMegabyte = 1024;

bool writeFile(const std::filesystem::path& file, const std::string& text, std::FILE* err) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test flushes the buffer, so a disk that fills up shows in the stream state
  // just as a failed open does.
  out.close();
  if (out) return true;
  std::fprintf(err, "torvane-sim: cannot write %s\n", file.string().c_str());
  return false;
}

std::optional<std::string> readFile(const std::filesystem::path& file, std::FILE* err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(err, "torvane-sim: cannot read %s\n", file.string().c_str());
    return std::nullopt;
  }
  // An empty file gives an empty string; nullopt is kept for a file that could not be opened.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays the matches into matches.jsonl; false when a match failed or the file could not be written.
bool playMatches(const SimOptions& options, const std::filesystem::path& file, std::FILE* err, bool terminal) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(err, "torvane-sim: cannot write %s\n", file.string().c_str());
    return false;
  }
  Progress progress(options.batch.matches, err, terminal);
  BatchOutcome outcome = runBatch(
      options.batch, [&](const std::string& line) { out << line << '\n'; }, [&](int done) { progress.update(done); });
  progress.finish(outcome.done);
  out.close();
  // The batch's own error is told ahead of any write error, and the lines written before it stay
  // in the file.
  if (!outcome.error.empty()) {
    std::fprintf(err, "torvane-sim: stopped after %d matches: %s\n", outcome.done, outcome.error.c_str());
    return false;
  }
  if (!out) std::fprintf(err, "torvane-sim: cannot write %s\n", file.string().c_str());
  return static_cast<bool>(out);
}

// What the run cost: wall and processor time, and the peak memory of the process.
void tellCost(const SimOptions& options, double wallSeconds, std::FILE* err) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // User and system time are summed over all threads, so this can exceed the wall time: four
  // threads busy for 30 s come to about 120 s.
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // 100 matches in 120 s of processor time are 100 / 2 = 50 per core-minute; the guard avoids
  // dividing by zero.
  double perCoreMinute = cpu > 0 ? options.batch.matches / (cpu / 60) : 0;
  std::fprintf(err,
               "torvane-sim: %d matches of %.0f s on %d threads in %.1f s (%.1f s of processor time): "
               "%.1f matches per core-minute; peak memory %.1f MB\n",
               options.batch.matches, options.batch.seconds, options.batch.jobs, wallSeconds, cpu, perCoreMinute,
               static_cast<double>(usage.ru_maxrss) / kKilobytesPerMegabyte);
}
}  // namespace

int runSim(const SimOptions& options, std::FILE* err, bool terminal) {
  const std::filesystem::path dir(options.out);
  std::error_code ec;
  // A folder that exists already is no error, and it is needed with --from too, as the report goes
  // there.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(err, "torvane-sim: cannot make the folder %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 2;
  }
  std::filesystem::path matchesFile = options.from.empty() ? dir / "matches.jsonl" : std::filesystem::path(options.from);
  if (options.from.empty()) {
    const auto started = std::chrono::steady_clock::now();
    if (!playMatches(options, matchesFile, err, terminal)) return 1;
    tellCost(options, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), err);
  }
  auto text = readFile(matchesFile, err);
  if (!text) return 2;
  std::vector<MatchRecord> matches;
  try {
    matches = readMatches(*text);
  } catch (const std::runtime_error& e) {
    std::fprintf(err, "torvane-sim: %s: %s\n", matchesFile.string().c_str(), e.what());
    return 2;
  }
  BalanceReport report = buildReport(matches);
  // The chain stops at the first file that cannot be written and leaves the ones before it in
  // place.
  bool written = writeFile(dir / "report.json", reportJson(report).dump(2) + "\n", err) &&
                 writeFile(dir / "report.md", reportMarkdown(report), err) &&
                 writeFile(dir / "report.svg", reportSvg(report), err);
  return written ? 0 : 2;
}

}  // namespace sim
