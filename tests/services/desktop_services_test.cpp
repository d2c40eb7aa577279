// The desktop forms of the device services: reminders shown through
// notify-send when they come due, addresses handed to xdg-open, each
// argument on its own so that no text is ever read by a shell.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "fake_program.h"
#include "services/desktop_notifications.h"
#include "services/url_opener.h"

namespace {

using services::DesktopNotifications;
using services::ProgramLauncher;
using services::Reminder;
using Runs = std::vector<std::vector<std::string>>;

struct FakeClock {
  double now = 1000;
  DesktopNotifications::Clock function() {
    return [this] { return now; };
  }
};

TEST(DesktopNotifications, AReminderShowsWhenItComesDueWithItsTextsAsPlainArguments) {
  test_support::ScratchFolder dir;
  test_support::FakeProgram notifier(dir, "notify-send");
  engine::Log log;
  FakeClock clock;
  DesktopNotifications notes(log, ProgramLauncher(notifier.searchPath()), clock.function());
  notes.initialize(true);
  // Text a shell would run: it must arrive as text and run nothing.
  const std::string trap = "$(touch " + dir.file("ran").string() + "); touch " + dir.file("ran2").string();
  notes.schedule({"-v Torvane", trap, 60, "", "", ""});
  notes.schedule({"Later", "much later", 120, "", "", ""});
  clock.now += 59;
  notes.poll();
  EXPECT_TRUE(notifier.runs(1, 0.2).empty()) << "not due yet";
  clock.now += 1;
  notes.poll();
  EXPECT_EQ(notifier.runs(1), (Runs{{"--app-name", "Torvane Clash", "--", "-v Torvane", trap}}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ran")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ran2")));
  EXPECT_EQ(notes.pendingCount(), 1u);
}

TEST(DesktopNotifications, InitialisingWithCancelDropsPendingReminders) {
  engine::Log log;
  FakeClock clock;
  DesktopNotifications notes(log, ProgramLauncher(""), clock.function());
  notes.schedule({"A", "a", 10, "", "", ""});
  notes.initialize(false);
  EXPECT_EQ(notes.pendingCount(), 1u);
  notes.initialize(true);
  EXPECT_EQ(notes.pendingCount(), 0u);
  clock.now += 20;
  notes.poll();
  EXPECT_TRUE(log.entries().empty()) << "a cancelled reminder never shows";
}

// No notify-send, or a file of that name that cannot run: the reminder goes to the log.
TEST(DesktopNotifications, WithoutANotifierTheReminderIsLogged) {
  test_support::ScratchFolder dir;
  std::filesystem::create_directories(dir.file("plain"));
  test_support::writeBytes(dir.file("plain") / "notify-send", "not a program");
  for (const std::string& searchPath : {std::string(), dir.file("nothing").string(), dir.file("plain").string()}) {
    engine::Log log;
    FakeClock clock;
    DesktopNotifications notes(log, ProgramLauncher(searchPath), clock.function());
    notes.schedule({"Torvane Clash", "Got spare 5 minutes to spend?", 0, "", "", ""});
    notes.poll();
    EXPECT_TRUE(log.contains(engine::LogLevel::Info, "notification: Torvane Clash: Got spare 5 minutes to spend?"))
        << "search path '" << searchPath << "'";
  }
}

TEST(DesktopUrlOpener, HandsTheAddressOverAsOneArgumentOrLogsItWithoutAnOpener) {
  test_support::ScratchFolder dir;
  test_support::FakeProgram opener(dir, "xdg-open");
  engine::Log log;
  services::DesktopUrlOpener urls(log, ProgramLauncher(opener.searchPath()));
  const std::string address = "https://example.org/page?a=1&b=$(id)";
  EXPECT_TRUE(urls.open(address));
  EXPECT_EQ(opener.runs(1), (Runs{{address}}));

  services::DesktopUrlOpener none(log, ProgramLauncher(""));
  EXPECT_FALSE(none.open(address));
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "url: no opener on this desktop for " + address));
}

}  // namespace

namespace {
// Only web pages leave the game: another scheme could start a program or
// read a file, and a leading dash would reach xdg-open as an option.
TEST(DesktopUrlOpener, OpensOnlyWebAddressesAndRefusesEveryOtherScheme) {
  const struct {
    const char* address;
    bool opened;
  } cases[] = {
      {"https://www.youtube.com/@torvaneclash", true},
      {"http://example.org/", true},
      {"HTTPS://example.org/", true},
      {"fb://page/torvaneclash", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https:", false},
      {"", false},
  };
  for (const auto& c : cases) {
    test_support::ScratchFolder dir;
    test_support::FakeProgram opener(dir, "xdg-open");
    engine::Log log;
    services::DesktopUrlOpener urls(log, ProgramLauncher(opener.searchPath()));
    EXPECT_EQ(urls.open(c.address), c.opened) << c.address;
    if (c.opened) {
      EXPECT_EQ(opener.runs(1), (Runs{{c.address}})) << c.address;
    } else {
      EXPECT_TRUE(opener.runs(1, 0.2).empty()) << c.address << " reached xdg-open";
      EXPECT_TRUE(log.contains(engine::LogLevel::Warning, std::string("url: not a web address, not opened: ") + c.address))
          << c.address;
    }
  }
}
}  // namespace
