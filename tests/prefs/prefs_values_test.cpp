// What goes into the store comes back out of the file with the same type and
// bits, under exactly the key it was stored with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/log.h"
#include "engine/prefs.h"
#include "common/scratch_folder.h"

namespace {

using engine::Log;
using engine::Prefs;
using test_support::ScratchFolder;
using Values = std::map<std::string, Prefs::Value>;

// Writes values through the typed setters, saves, loads the file into a second Prefs and compares
// the two stores, or checks single getters and keys. Most round trips pass through saveAndReload,
// so what is compared has really been through the file. A value keeps its type in a variant, and
// the getters fall back when the key is missing or its type doesn't fit. The rest covers values
// that live for one run, stores without a file, and the default path, which depends on environment
// variables that ScopedEnv sets and puts back.
void store(Prefs& prefs, const Values& values) {
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) prefs.setInt(key, *i);
    else if (const float* f = std::get_if<float>(&value)) prefs.setFloat(key, *f);
    else prefs.setString(key, std::get<std::string>(value));
  }
}

// The reloaded store is a new object that shares nothing but the path with the old one, so a value
// can reach it through the file alone. The file is overwritten by each call for the same path.
Prefs saveAndReload(const Prefs& out) {
  Log log;
  EXPECT_TRUE(out.save(&log));
  Prefs in(out.file());
  EXPECT_TRUE(in.load(log));
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
  return in;
}

// JSON has no number for infinity, so those floats need another form in the file. The control
// bytes are given with their length, 6, because a plain literal would end at the \0; the literal
// is split after \x01 because the b would be read as another hex digit. The last entry has an
// empty key, which is a key like the others.
TEST(PrefsRoundTrip, EveryValueComesBackWithItsTypeAndBits) {
  using F = std::numeric_limits<float>;
  // variant equality compares the held type too, so 3.0f coming back as the
  // int 3 (or the reverse) fails here.
  const Values values = {
      {"HighScore", 42},
      {"lowest int", std::numeric_limits<int>::min()},
      {"highest int", std::numeric_limits<int>::max()},
      {"zero int", 0},
      {"whole float", 3.0f},
      {"zero float", 0.0f},
      {"VRK_appVolume", 0.1f},
      {"Sensitivity", 0.25f},
      {"negative float", -2.75f},
      {"tiny float", 1e-30f},
      {"denormal float", F::denorm_min()},
      {"largest float", F::max()},
      {"lowest float", F::lowest()},
      {"inf", F::infinity()},
      {"-inf", -F::infinity()},
      {"VRK_playerName", std::string("User0042")},
      {"Lunch Box", std::string()},
      {"unicode", std::string("Gr\u00fc\u00dfe, \u65e5\u672c\u8a9e, \U0001F916")},
      {"quotes", std::string("say \"hi\" \\ back\\slash / slash")},
      {"lines", std::string("one\ntwo\r\n\tthree\n")},
      {"control bytes", std::string("a\x01" "b\0c\x1f", 6)},
      {"", 7},
  };
  ScratchFolder dir;
  Prefs out(dir.path() / "prefs.json");
  store(out, values);
  EXPECT_EQ(saveAndReload(out).values(), values);
}

// NaN is unequal to itself, so it can't go into the table above, where whole maps are compared.
TEST(PrefsRoundTrip, NanStaysAFloatNan) {
  ScratchFolder dir;
  Prefs out(dir.path() / "prefs.json");
  out.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
  Prefs in = saveAndReload(out);
  ASSERT_TRUE(std::holds_alternative<float>(in.values().at("nan")));
  // The fallback is an ordinary number, so a getter that didn't find the value would fail here.
  EXPECT_TRUE(std::isnan(in.getFloat("nan", 1.0f)));
}

// The file is meant to be read and edited by people: a float is written as its
// shortest exact decimal and a whole float is still marked as a float.
TEST(PrefsRoundTrip, FileIsPlainTaggedJson) {
  ScratchFolder dir;
  Prefs out(dir.path() / "prefs.json");
  out.setFloat("VRK_appVolume", 0.1f);
  out.setFloat("whole", 3.0f);
  out.setInt("HighScore", 3);
  out.setString("VRK_playerName", "User0042");
  ASSERT_TRUE(out.save());
  // Parsed without Prefs, so a mistake that its reader and writer share can't hide.
  auto doc = nlohmann::json::parse(test_support::readBytes(out.file()));
  EXPECT_EQ(doc["version"], 1);
  // dump() gives the number as text. Had 0.1f been widened to a double before writing, it would
  // read 0.10000000149011612.
  EXPECT_EQ(doc["values"]["VRK_appVolume"]["float"].dump(), "0.1");
  // The ".0" must survive: without it the number would look like an int to a reader of the file.
  EXPECT_EQ(doc["values"]["whole"]["float"].dump(), "3.0");
  EXPECT_EQ(doc["values"]["HighScore"]["int"].dump(), "3");
  EXPECT_EQ(doc["values"]["VRK_playerName"]["text"], "User0042");
}

TEST(PrefsGetters, FallbackForMissingKeyOrOtherType) {
  // A default-built store has no file; the getters work on memory alone.
  Prefs prefs;
  prefs.setInt("int", 3);
  prefs.setFloat("float", 2.5f);
  prefs.setString("text", "x");

  EXPECT_EQ(prefs.getInt("int", -1), 3);
  EXPECT_EQ(prefs.getInt("float", -1), -1);  // never truncates a fraction
  EXPECT_EQ(prefs.getInt("text", -1), -1);
  EXPECT_EQ(prefs.getInt("missing", -1), -1);
  EXPECT_EQ(prefs.getInt("missing"), 0);

  EXPECT_EQ(prefs.getFloat("float", -1.0f), 2.5f);
  EXPECT_EQ(prefs.getFloat("int", -1.0f), 3.0f);  // an int widens to a float
  EXPECT_EQ(prefs.getFloat("text", -1.0f), -1.0f);
  EXPECT_EQ(prefs.getFloat("missing", 0.25f), 0.25f);
  EXPECT_EQ(prefs.getFloat("missing"), 0.0f);

  EXPECT_EQ(prefs.getString("text", "d"), "x");
  EXPECT_EQ(prefs.getString("int", "d"), "d");
  EXPECT_EQ(prefs.getString("float", "d"), "d");
  EXPECT_EQ(prefs.getString("missing", "d"), "d");
  EXPECT_EQ(prefs.getString("missing"), "");
}

TEST(PrefsKeys, CaseAndSpacesMakeDistinctKeys) {
  // The keys differ in case, in one space against two, and in a leading space; trimming or folding
  // case would merge some and lose values.
  const Values values = {{"Rocket", 1},     {"rocket", 2},      {"ROCKET", 3},
                         {"Rocket x3", 4},  {"Rocket  x3", 5},  {" Rocket", 6}};
  ScratchFolder dir;
  Prefs out(dir.path() / "prefs.json");
  store(out, values);
  Prefs in = saveAndReload(out);
  for (const auto& [key, value] : values) EXPECT_EQ(in.getInt(key, -1), std::get<int>(value)) << key;
  // Near misses of stored keys: one differs in case, the other by a space at the end.
  EXPECT_FALSE(in.hasKey("rocket x3"));
  EXPECT_FALSE(in.hasKey("Rocket "));
}

TEST(PrefsKeys, DeletedKeysStayDeletedInTheFile) {
  ScratchFolder dir;
  Prefs out(dir.path() / "prefs.json");
  out.setInt("Rocket", 0);
  out.setString("Runner", "");
  out.deleteKey("Rocket");
  // Deleting a key that was never there must do no harm to the others.
  out.deleteKey("never stored");
  EXPECT_FALSE(out.hasKey("Rocket"));
  EXPECT_TRUE(out.hasKey("Runner"));  // an empty text still exists

  Prefs in = saveAndReload(out);
  EXPECT_FALSE(in.hasKey("Rocket"));
  EXPECT_TRUE(in.hasKey("Runner"));

  in.deleteAll();
  // The store remembers its file through the reload, so this save replaces the earlier contents
  // with an empty set.
  EXPECT_TRUE(saveAndReload(in).values().empty());
}

// Values for one run read like stored ones and never reach the file, unless
// the key is set the usual way afterwards.
TEST(PrefsKeys, ValuesForThisRunAreReadButNotSaved) {
  ScratchFolder dir;
  Prefs out(dir.path() / "prefs.json");
  out.setInt("Rocket", 0);
  out.setForThisRun("Railgun", 0);
  // Plasma starts as a value for this run; the setInt further down turns it into a stored one, so
  // it reaches the file with 1, not 0.
  out.setForThisRun("Plasma", 0);
  out.setForThisRun("VRK_playerName", std::string("Ada"));
  EXPECT_TRUE(out.hasKey("Railgun"));
  EXPECT_EQ(out.getString("VRK_playerName"), "Ada");
  EXPECT_EQ(out.values().size(), 4u) << "readers that walk every value see them too";
  out.setInt("Plasma", 1);  // stored after all

  Prefs in = saveAndReload(out);
  // Railgun and the name are gone after the reload; of the four keys in memory two were stored.
  EXPECT_EQ(in.values(), (Values{{"Rocket", 0}, {"Plasma", 1}}));
}

TEST(PrefsLoad, ReplacesWhatWasInMemory) {
  ScratchFolder dir;
  Prefs writer(dir.path() / "prefs.json");
  writer.setInt("fresh", 1);
  ASSERT_TRUE(writer.save());

  Log log;
  Prefs reader(writer.file());
  // This key is not in the file, so a load that merged instead of replacing would leave it behind.
  reader.setInt("stale", 1);
  ASSERT_TRUE(reader.load(log));
  EXPECT_EQ(reader.values(), writer.values());

  Prefs missing(dir.path() / "sub" / "prefs.json");
  missing.setInt("stale", 1);
  EXPECT_TRUE(missing.load(log));  // no file yet is the first start, not an error
  EXPECT_TRUE(missing.values().empty());
  // Loading creates nothing on disk, not even the folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sub"));
  EXPECT_TRUE(log.entries().empty());
}

TEST(PrefsLoad, InMemoryStoreNeverTouchesDisk) {
  Log log;
  Prefs prefs;
  prefs.setInt("HighScore", 5);
  // With no file behind the store, saving and loading have nothing to do and both count as
  // success.
  EXPECT_TRUE(prefs.save(&log));
  EXPECT_TRUE(prefs.load(log));
  EXPECT_TRUE(log.entries().empty());
}

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value unsets the variable, while "" sets it to empty. The name is kept as a pointer and
  // not copied, so it must outlive the object; the tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, because the text getenv returns may change or vanish when the variable is
    // set again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // A variable that was unset before is unset again and not left empty; old_ without a value marks
  // that case.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrefsDefaultPath, ConfigHomeFromXdgElseHome) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  // An absolute XDG_CONFIG_HOME is used as it is. Empty, unset and relative values fall back to
  // .config under HOME.
  const Case cases[] = {
      {"/cfg/xdg", "/cfg/xdg/torvane-clash/prefs.json"},
      {"", "/home/player/.config/torvane-clash/prefs.json"},
      {nullptr, "/home/player/.config/torvane-clash/prefs.json"},
      {"relative/cfg", "/home/player/.config/torvane-clash/prefs.json"},
  };
  ScopedEnv home("HOME", "/home/player");
  for (const Case& c : cases) {
    // Built anew for each case and undone at its end, so no case sees the value of the one before;
    // HOME stays set for the whole loop.
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    // A null char pointer must not be streamed, hence the "(unset)" label.
    EXPECT_EQ(Prefs::defaultPath(), std::filesystem::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
