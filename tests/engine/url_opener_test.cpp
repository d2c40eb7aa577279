/*
 * Checks where a link goes when the game opens one: to the desktop's opener program, to the log
 * when that program is not found, or into a list in a world that has no other opener installed.
 * For the first case a shell script in a scratch folder plays the program; the opener gets that
 * folder in its search path, and the test reads back the file the script writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "common/scratch_folder.h"
#include "engine/log.h"
#include "engine/url_opener.h"
#include "engine/world.h"

using engine::DesktopUrlOpener;

namespace {
// A stand-in xdg-open that writes how many arguments it got, then each on its own line.
void writeFakeProgram(const std::filesystem::path& folder, const std::filesystem::path& out) {
  const auto program = folder / DesktopUrlOpener::kProgram;
  // The script writes to a .part file and then renames it, so waitForFile cannot find the file
  // before it is complete.
  test_support::writeBytes(program, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                                        out.string() + ".part'\nmv '" + out.string() + ".part' '" + out.string() +
                                        "'\n");
  ::chmod(program.c_str(), 0755);
}

std::string waitForFile(const std::filesystem::path& file) {
  // At most 500 polls of 10 ms, about 5 s, for a program still running when open returns. If the
  // file never comes, the result is an empty string and the caller's comparison fails.
  for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return test_support::readBytes(file);
}
}  // namespace

// An address is data: whatever it holds reaches the program as one argument
// and is never read by a shell.
TEST(DesktopUrlOpening, PassesTheAddressAsOneArgument) {
  test_support::ScratchFolder dir;
  const auto out = dir.file("args.txt");
  writeFakeProgram(dir.path(), out);
  engine::Log log;
  // A folder that does not exist stands first, so the search has to go on past it to the second
  // entry.
  DesktopUrlOpener opener(log, "/nonexistent:" + dir.path().string());
  // The space, semicolon, quotes and $( ) all mean something to a shell. If one read the address,
  // touch would create the files whose absence is checked below.
  const std::string url = "https://store.torvane.example/app/x y;touch '" + dir.file("pwned").string() +
                          "' $(touch " + dir.file("pwned2").string() + ")";
  ASSERT_EQ(opener.findProgram(), (dir.path() / DesktopUrlOpener::kProgram).string());
  opener.open(url);
  EXPECT_EQ(waitForFile(out), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned2")));
}

TEST(DesktopUrlOpening, WithoutTheProgramTheAddressIsLogged) {
  test_support::ScratchFolder dir;
  engine::Log log;
  DesktopUrlOpener opener(log, dir.path().string());
  EXPECT_EQ(opener.findProgram(), "");
  opener.open("https://store.torvane.example/app/com.torvane.clash");
  EXPECT_TRUE(log.contains(engine::LogLevel::Info,
                           "No xdg-open to open a link with; the link: https://store.torvane.example/app/com.torvane.clash"));
}

TEST(UrlOpening, AWorldRecordsUntilAProgramInstallsAnotherOpener) {
  engine::World world;
  auto* recording = dynamic_cast<engine::RecordingUrlOpener*>(&engine::urlOpener(world));
  ASSERT_NE(recording, nullptr);
  engine::urlOpener(world).open("https://a.example/");
  EXPECT_EQ(recording->opened, std::vector<std::string>{"https://a.example/"});
  engine::installUrlOpener(world, std::make_unique<DesktopUrlOpener>(world.log(), ""));
  EXPECT_NE(dynamic_cast<DesktopUrlOpener*>(&engine::urlOpener(world)), nullptr);
}
