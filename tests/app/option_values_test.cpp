// The program's option values: what each reader takes, and the words it has
// for what it does not.
#include <gtest/gtest.h>

#include "app/option_values.h"
#include "app/options.h"

namespace {

// Shared by the address and seed tables. The seed rows that are refused leave saysOrHolds empty,
// because that test builds the expected message from the text itself.
struct Case {
  std::string text;
  bool accepted;
  std::string saysOrHolds;  // the error when refused, else the value read
};

}  // namespace

TEST(OptionValues, ServerAddressesNameWhatIsWrong) {
  // The accepted ports 1 and 65535 are the two ends of the range, and 0 and 70000 fall outside it.
  // The other refused rows break one part of HOST:PORT at a time, and the whole message is
  // compared.
  const Case cases[] = {
      {"127.0.0.1:27015", true, "127.0.0.1 27015"},   {"localhost:1", true, "localhost 1"},
      {"play.example:65535", true, "play.example 65535"},
      {"127.0.0.1:70000", false, "port 70000 is out of range 1-65535"},
      {"127.0.0.1:0", false, "port 0 is out of range 1-65535"},
      {":27015", false, "no host name before the port in :27015"},
      {"host:abc", false, "the port abc is not a number in host:abc"},
      {"host:", false, "the port is missing in host:"},
      {"host", false, "wants HOST:PORT, got host"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto address = app::readServerAddress(c.text, error);
    ASSERT_EQ(address.has_value(), c.accepted) << c.text;
    // Host and port are joined with a space to fit one expected string: localhost:1 is compared as
    // "localhost 1".
    if (address)
      EXPECT_EQ(address->host + " " + std::to_string(address->port), c.saysOrHolds);
    else
      EXPECT_EQ(error, c.saysOrHolds);
  }
}

TEST(OptionValues, SeedsTakeTheWholeUnsignedRangeAndNothingElse) {
  // 18446744073709551615 is 2^64 - 1, so the next number up must be refused rather than wrap to 0.
  // Signs are refused too: C's strtoull would take -1 and wrap it to that same maximum.
  const Case cases[] = {{"0", true, "0"},
                        {"18446744073709551615", true, "18446744073709551615"},
                        {"18446744073709551616", false, ""},
                        {"-1", false, ""},
                        {"+1", false, ""},
                        {"0x10", false, ""},
                        {"1e3", false, ""},
                        {"", false, ""}};
  for (const Case& c : cases) {
    std::string error;
    auto seed = app::readSeed(c.text, error);
    ASSERT_EQ(seed.has_value(), c.accepted) << c.text;
    if (seed) EXPECT_EQ(std::to_string(*seed), c.saysOrHolds);
    else EXPECT_EQ(error, "wants a whole number from 0 to 18446744073709551615, got " + c.text);
  }
}

TEST(OptionValues, SecondsArePositiveAndFinite) {
  for (const char* good : {"30", "0.5", "1e3"}) {
    std::string error;
    EXPECT_TRUE(app::readSeconds(good, error)) << good;
  }
  // 1e400 is beyond what a double can hold, so it belongs with inf. A nan compares false with
  // everything, so a plain test for zero or less would let it through.
  for (const char* bad : {"0", "-1", "nan", "inf", "-inf", "1e400", "ten", ""}) {
    std::string error;
    EXPECT_FALSE(app::readSeconds(bad, error)) << bad;
    EXPECT_EQ(error, std::string("wants a positive number of seconds, got ") + bad);
  }
}

// The options as the program reads them: a refused value is an error exit.
TEST(OptionValues, TheProgramRefusesBadValuesAndTakesGoodOnes) {
  auto parse = [](std::vector<std::string> args, int& exitCode) {
    // The name goes in before the pointers are taken: an insertion afterwards would move the
    // strings and leave argv pointing at the wrong text.
    args.insert(args.begin(), "torvane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    auto o = app::parseOptions(static_cast<int>(argv.size()), argv.data(), exitCode);
    testing::internal::GetCapturedStderr();
    return o;
  };
  int exitCode = 0;
  // The latency=250 row holds a value that is accepted further down beside --peers, so here the
  // missing --peers is what refuses it. The last row does have --peers, which leaves loss=2 as the
  // reason.
  for (auto args : std::vector<std::vector<std::string>>{{"--seed", "-1"},
                                                        {"--seconds", "0"},
                                                        {"--server", "127.0.0.1:70000"},
                                                        {"--net", "latency=250"},  // no --peers run
                                                        {"--peers", "3", "--net", "loss=2"}}) {
    EXPECT_FALSE(parse(args, exitCode)) << args[0];
    EXPECT_NE(exitCode, 0);
  }
  auto o = parse({"--seed", "18446744073709551615", "--seconds", "2.5", "--peers", "3", "--net",
                  "latency=250,jitter=50,loss=0.05", "--unlock-all", "--keep-unlocks", "--no-host"},
                 exitCode);
  ASSERT_TRUE(o);
  // The largest seed shows that the value stays a 64-bit unsigned integer all the way: a double
  // cannot hold it exactly.
  EXPECT_EQ(o->seed, 18446744073709551615ull);
  EXPECT_EQ(o->seconds, 2.5);
  // Latency and jitter are given in thousandths of a second and kept in seconds, 250 becoming 0.25
  // and 50 becoming 0.05, while loss stays the fraction it was.
  EXPECT_EQ(o->net, net::LinkPair::both({0.25, 0.05, 0.05}));
  EXPECT_TRUE(o->unlockAll && o->keepUnlocks && o->noHost);
}
