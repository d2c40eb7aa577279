// Headless runs that tell the player what happened: a run that played no
// match ends with exit 3 and one line why; a run of several peers tells each
// peer's outcome and ends with 3 only when none of them played; what
// --unlock-all and --server change lasts for that run only; the files a run
// writes find their folders.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/headless_run.h"
#include "common/capture.h"
#include "common/child_process.h"
#include "common/scratch_folder.h"
#include "connection/keys.h"
#include "progression/upgrade_manager.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;  // log and errors together, as a terminal shows them
};

// The log and the errors go to the same stream, so a test can search one string for either.
RunResult run(const app::Options& options) {
  RunResult r;
  r.out = test_support::capture([&](std::FILE* out) { r.exitCode = app::runHeadless(options, out, out); });
  return r;
}

// Preferences live in the scratch folder, so two runs given the same folder share what the first
// one stored, and runs in different folders start apart.
app::Options headless(const test_support::ScratchFolder& dir, double seconds) {
  app::Options o;
  o.headless = true;
  o.seconds = seconds;
  o.prefsFile = dir.file("prefs.json");
  return o;
}

// Counts the catalogue entries that have a key in the file, whatever its value, since the presence
// of the key is what marks an entry as unlocked. A file that does not load fails the test instead
// of passing as zero unlocks.
int storedUnlocks(const std::filesystem::path& file) {
  engine::Prefs prefs(file);
  engine::Log log;
  EXPECT_TRUE(prefs.load(log));
  int n = 0;
  for (std::string_view entry : progression::upgradeManager::upgradeList) n += prefs.hasKey(std::string(entry));
  return n;
}

// A UDP port on this machine that nothing listens on.
uint16_t silentPort() {
  // The address is zeroed, so bind asks for port 0 and the system picks a free one; getsockname
  // then tells which, and closing the socket leaves the port without a listener.
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

int countLines(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(HeadlessOutcome, ARunThatFindsNoServerEndsWithThreeAndSaysWhyOnce) {
  struct Case {
    std::string server;
    std::string says;
  };
  // The first case fails while looking up the name, the second has an address but gets no answer.
  // The second text stops before the port because that number is only chosen at run time.
  const Case cases[] = {
      {"nosuchhost.invalid:27015", "torvane: no match: cannot find the room server at nosuchhost.invalid:27015"},
      {"127.0.0.1:" + std::to_string(silentPort()), "torvane: no match: no room server answered at 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    test_support::ScratchFolder dir;
    // A whole minute is asked for, so a run that waited it out would print its "run ended" line
    // and fail the last check.
    app::Options o = headless(dir, 60);
    // Without the unlocks the run would play offline and never try the server.
    o.unlockAll = true;
    o.server = c.server;
    RunResult r = run(o);
    EXPECT_EQ(r.exitCode, app::kNoMatchExitCode) << r.out;
    EXPECT_EQ(countLines(r.out, "torvane: no match:"), 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("run ended"), std::string::npos) << "it ends at once, not at --seconds";
  }
}

TEST(HeadlessOutcome, UnlockAllLastsOneRunUnlessKept) {
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 2);
  o.peers = 2;  // online, through the room server in this process
  o.unlockAll = true;
  ASSERT_EQ(run(o).exitCode, 0);
  // This peer's preferences are in a file of its own, not in prefs.json. After a run with
  // --unlock-all alone it must hold fewer entries than online play needs, which shows that the
  // unlocks were not stored.
  const int starters = storedUnlocks(dir.file("prefs-peer1.json"));
  EXPECT_LT(starters, progression::upgradeManager::kOnlineUnlocks) << "a later plain run still plays offline";
  o.keepUnlocks = true;
  // The same folder is used again, so the only change between the two counts is the flag that
  // keeps the unlocks.
  ASSERT_EQ(run(o).exitCode, 0);
  EXPECT_EQ(storedUnlocks(dir.file("prefs-peer1.json")), progression::upgradeManager::kCatalogueSize);
}

TEST(HeadlessOutcome, AServerNeedsTheUnlocksForOnlinePlayAndTheRunSaysSo) {
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 3);
  o.server = "127.0.0.1:1";  // never asked: the run is offline
  // With unlockAll left off, a new preferences file has too few unlocks for online play, so the
  // run must succeed offline and warn that the address went unused.
  RunResult r = run(o);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("warning: --server 127.0.0.1:1 is not used: this run plays offline, as 21 catalogue entries "
                       "are unlocked and online play needs 25 (--unlock-all unlocks every entry)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("0     User"), std::string::npos) << "an offline match was played";
  engine::Prefs stored(dir.file("prefs.json"));
  engine::Log log;
  ASSERT_TRUE(stored.load(log));
  EXPECT_NE(stored.getString(connection::PrefsKeys::serverAddress), "127.0.0.1") << "nor is it stored";
}

// Every file a run writes finds its folder, made at the start; a folder that
// cannot be made stops the run before it plays, saying why.
TEST(HeadlessOutcome, TheTraceAndTheSummaryMakeTheirFoldersOrSayWhyTheyCannot) {
  const std::pair<const char*, std::string app::Options::*> files[] = {{"trace", &app::Options::traceFile},
                                                                     {"summary", &app::Options::summaryFile}};
  for (auto [what, file] : files) {
    SCOPED_TRACE(what);
    test_support::ScratchFolder dir;
    app::Options o = headless(dir, 1);
    o.*file = dir.file("runs/today/out.json").string();
    EXPECT_EQ(run(o).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(o.*file));

    std::ofstream(dir.file("plain")) << "a file, not a folder";
    o.*file = dir.file("plain/out.json").string();
    RunResult r = run(o);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find(std::string("torvane: cannot write the ") + what + " file " + o.*file + ": cannot make the folder "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Not a directory"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("run ended"), std::string::npos) << "refused before it played\n" << r.out;
  }
}

// Without the unlocks for online play, the peers of one run do not meet: the run says so, once.
TEST(HeadlessOutcome, PeersWithoutTheUnlocksForOnlinePlayAreToldTheyPlayApart) {
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 2);
  o.peers = 3;
  RunResult r = run(o);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(countLines(r.out, "warning: --peers 3: the peers do not meet in one room, each plays its own match against "
                              "bots: this run plays offline, as 21 catalogue entries are unlocked and online play "
                              "needs 25 (--unlock-all unlocks every entry)"),
            1)
      << r.out;
  o.unlockAll = true;
  EXPECT_EQ(run(o).out.find("do not meet"), std::string::npos);
}

namespace {
// A room server of its own, one shard, with the flags given; its address, or "" when it did not start.
std::string startServer(std::optional<test_support::Child>& server, std::vector<std::string> flags) {
  std::vector<std::string> args{TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "-1",
                                "--threads", "1", "--host-matches", "off"};
  args.insert(args.end(), flags.begin(), flags.end());
  server.emplace(args);
  auto listening = server->waitFor("listening on 127.0.0.1:", 10);
  return listening ? "127.0.0.1:" + listening->substr(listening->rfind(':') + 1) : "";
}
}  // namespace

// A server that takes two connections from one address: the first two peers
// play, the third is turned away, and the run is one that played.
TEST(HeadlessOutcome, APeerThatNeverGetsInIsToldApartFromThePeersThatPlayed) {
  std::optional<test_support::Child> server;
  const std::string address = startServer(server, {"--max-per-address", "2"});
  ASSERT_FALSE(address.empty()) << server->transcript();
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 20);
  o.peers = 3;
  o.unlockAll = true;
  o.server = address;
  RunResult r = run(o);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("torvane: peer 1: played\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("torvane: peer 2: played\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("torvane: peer 3: never seated: the room server at " + address + " refused this game: "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(countLines(r.out, "torvane: peer "), 3) << r.out;
  EXPECT_EQ(r.out.find("torvane: no match"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run ended"), std::string::npos) << "the two that got in played to the end\n" << r.out;
}

// No peer gets in: each says why, and the run ends with 3 and one line.
TEST(HeadlessOutcome, ARunOfPeersOfWhichNonePlayedEndsWithThree) {
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 60);
  o.peers = 2;
  o.unlockAll = true;
  o.server = "127.0.0.1:" + std::to_string(silentPort());
  RunResult r = run(o);
  EXPECT_EQ(r.exitCode, app::kNoMatchExitCode) << r.out;
  EXPECT_EQ(countLines(r.out, "never seated: no room server answered at " + o.server), 2) << r.out;
  EXPECT_EQ(countLines(r.out, "torvane: no match: no room server answered at " + o.server), 1) << r.out;
}

// The server goes away in the middle of the match (kill -9): the run is one
// that played, says the connection was lost during the match, and ends with
// its own code, never "no match".
TEST(HeadlessOutcome, AMatchWhoseServerDiesIsReportedAsPlayedAndLost) {
  std::optional<test_support::Child> server;
  const std::string address = startServer(server, {});
  ASSERT_FALSE(address.empty()) << server->transcript();
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 25);
  o.unlockAll = true;
  o.server = address;
  RunResult r;
  std::thread game([&] { r = run(o); });
  std::this_thread::sleep_for(std::chrono::seconds(8));  // seated, and fighting, by then
  server->signal(SIGKILL);
  game.join();
  EXPECT_EQ(r.exitCode, app::kConnectionLostExitCode) << r.out;
  EXPECT_NE(r.out.find("was lost during the match"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("torvane: no match"), std::string::npos) << r.out;
}

