// A file we cannot read is kept, byte for byte, beside the fresh one; a save
// that cannot happen says so and leaves what was on disk alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/log.h"
#include "engine/prefs.h"
#include "common/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Prefs;
using test_support::readBytes;
using test_support::ScratchFolder;
using test_support::writeBytes;

// Feeds Prefs damaged files and impossible save targets, then checks the return value, the log and
// the bytes on disk. For a damaged file the path is: write the bytes, load, expect an empty store
// and one error, find the file under its aside name, and save and load again at the old place. The
// save tests make a different step fail each time: creating the folder, renaming the temporary
// file, or turning the text into JSON. Every test works in its own scratch folder, so the files
// found there come from that test.
std::string validFileBytes() {
  ScratchFolder dir;
  Prefs prefs(dir.path() / "prefs.json");
  prefs.setInt("HighScore", 42);
  prefs.setFloat("VRK_appVolume", 0.5f);
  prefs.setString("VRK_playerName", "User0042");
  EXPECT_TRUE(prefs.save());
  return readBytes(prefs.file());
}

// Null when there is no error and also when there are several, so a non-null result proves exactly
// one. It points into the log's own entries, so use it before anything more is logged.
const engine::LogEntry* onlyError(const Log& log) {
  const engine::LogEntry* found = nullptr;
  for (const auto& e : log.entries())
    if (e.level == LogLevel::Error) {
      if (found) return nullptr;
      found = &e;
    }
  return found;
}

struct Damage {
  const char* what;
  std::string bytes;
};

// Damage to the file as a whole: nothing in it can be trusted.
std::vector<Damage> damagedFiles() {
  const std::string valid = validFileBytes();
  return {
      {"truncated JSON", valid.substr(0, valid.size() / 2)},
      {"empty file", ""},
      {"top level is an array", "[1, 2, 3]"},
      {"values is not an object", R"({"version": 1, "values": [1]})"},
      {"no version", R"({"values": {}})"},
      {"newer version", R"({"version": 2, "values": {}})"},
      {"invalid UTF-8", "{\"version\": 1, \"values\": {\"\xff\": {\"int\": 1}}}"},
  };
}

// Damage to one value, written as its JSON under the key "x".
struct BadValue {
  const char* what;
  const char* json;
};

const BadValue kBadValues[] = {
    {"int holds text", R"({"int": "42"})"},
    {"int holds a fraction", R"({"int": 1.5})"},
    {"int beyond 32 bits", R"({"int": 4294967296})"},
    {"float beyond float range", R"({"float": 1e300})"},
    {"float holds other text", R"({"float": "big"})"},
    {"text holds a number", R"({"text": 5})"},
    {"unknown type", R"({"bool": true})"},
    {"two types at once", R"({"int": 1, "float": 1.0})"},
    {"bare value", "1"},
};

// The name the file is moved to: "<name>.corrupt-<UTC stamp>", maybe with a
// counter, e.g. "prefs.json.corrupt-20261223T052100Z-2".
bool isAsideName(const std::string& name) {
  const std::string prefix = "prefs.json.corrupt-";
  const std::string shape = "ddddddddTddddddZ";  // d stands for any digit
  // The length test comes first, so the loop below can index the whole stamp without running off
  // the name.
  if (name.size() < prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  // isdigit is undefined for negative values, which a plain char above 0x7f may have, hence the
  // cast.
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    // At a 'd' any digit will do; at other places the character itself must match, here the T and
    // the Z.
    if (shape[i] == 'd' ? !digit(c) : c != shape[i]) return false;
  }
  const std::string counter = name.substr(prefix.size() + shape.size());
  // "-2" and "-13" pass, a lone "-" doesn't: the size test demands at least one digit after the
  // dash.
  return counter.empty() || (counter.size() > 1 && counter[0] == '-' && std::all_of(counter.begin() + 1, counter.end(), digit));
}

TEST(PrefsDamage, BadFileIsMovedAsideIntactAndReported) {
  for (const Damage& damage : damagedFiles()) {
    SCOPED_TRACE(damage.what);
    ScratchFolder dir;
    const fs::path file = dir.path() / "prefs.json";
    writeBytes(file, damage.bytes);

    Log log;
    Prefs prefs(file);
    // Put in before the load to show that a failed load also empties the store and leaves no old
    // values to be saved later.
    prefs.setInt("stale", 1);
    EXPECT_FALSE(prefs.load(log));
    EXPECT_TRUE(prefs.values().empty());
    EXPECT_FALSE(fs::exists(file));

    auto aside = dir.entriesContaining(".corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(isAsideName(aside[0].filename().string())) << aside[0];
    EXPECT_EQ(readBytes(aside[0]), damage.bytes);

    const engine::LogEntry* error = onlyError(log);
    ASSERT_NE(error, nullptr);
    // The aside name begins with the same path, so searching for the path alone would match it
    // too. The added space makes sure that the original file is named as well.
    EXPECT_NE(error->text.find(file.string() + " "), std::string::npos) << error->text;
    EXPECT_NE(error->text.find(aside[0].string()), std::string::npos) << error->text;

    // The next save starts a fresh file and leaves the damaged copy alone.
    prefs.setInt("HighScore", 9);
    ASSERT_TRUE(prefs.save(&log));
    Prefs reread(file);
    EXPECT_TRUE(reread.load(log));
    EXPECT_EQ(reread.getInt("HighScore"), 9);
    EXPECT_EQ(readBytes(aside[0]), damage.bytes);
  }
}

// One unreadable value costs the player that value only: the rest of the
// profile plays on, and the original file is kept aside as it was.
TEST(PrefsDamage, BadValueIsDroppedAloneAndTheOriginalIsKeptAside) {
  for (const BadValue& bad : kBadValues) {
    SCOPED_TRACE(bad.what);
    ScratchFolder dir;
    const fs::path file = dir.path() / "prefs.json";
    const std::string bytes = std::string(R"({"version": 1, "values": {)") +
                              R"("HighScore": {"int": 42}, "VRK_appVolume": {"float": 0.5}, "x": )" + bad.json +
                              R"(, "VRK_playerName": {"text": "User0042"}}})";
    writeBytes(file, bytes);

    Log log;
    Prefs prefs(file);
    EXPECT_FALSE(prefs.load(log));
    EXPECT_EQ(prefs.values().size(), 3u);
    EXPECT_EQ(prefs.getInt("HighScore"), 42);
    EXPECT_EQ(prefs.getFloat("VRK_appVolume"), 0.5f);
    EXPECT_EQ(prefs.getString("VRK_playerName"), "User0042");
    EXPECT_FALSE(prefs.hasKey("x"));

    auto aside = dir.entriesContaining(".corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(isAsideName(aside[0].filename().string())) << aside[0];
    EXPECT_EQ(readBytes(aside[0]), bytes);
    EXPECT_EQ(readBytes(file), bytes);  // until the next save, nothing on disk changed

    const engine::LogEntry* error = onlyError(log);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->text.find("\"x\""), std::string::npos) << error->text;
    EXPECT_NE(error->text.find(aside[0].string()), std::string::npos) << error->text;

    // The next save writes the kept values; the file then reads cleanly.
    ASSERT_TRUE(prefs.save(&log));
    Log again;
    Prefs reread(file);
    EXPECT_TRUE(reread.load(again));
    EXPECT_EQ(reread.values(), prefs.values());
    EXPECT_EQ(again.count(LogLevel::Error), 0u);
    EXPECT_EQ(readBytes(aside[0]), bytes);
  }
}

// Two damaged files in the same second must not share one aside name.
TEST(PrefsDamage, EarlierCorruptCopyIsNeverReplaced) {
  ScratchFolder dir;
  const fs::path file = dir.path() / "prefs.json";
  Log log;
  Prefs prefs(file);
  writeBytes(file, "first {");
  EXPECT_FALSE(prefs.load(log));
  writeBytes(file, "second [");
  EXPECT_FALSE(prefs.load(log));

  auto aside = dir.entriesContaining(".corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  // The order in which the folder lists the two copies is not known, so their contents are
  // compared as a set.
  std::set<std::string> contents = {readBytes(aside[0]), readBytes(aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{"first {", "second ["}));
  EXPECT_EQ(log.count(LogLevel::Error), 2u);
}

TEST(PrefsSave, FolderUnderAPlainFileFailsWithError) {
  ScratchFolder dir;
  // A plain file stands where a folder is needed, so the folders for prefs.json can't be created.
  writeBytes(dir.path() / "blocker", "not a folder");
  const fs::path file = dir.path() / "blocker" / "torvane-clash" / "prefs.json";
  Log log;
  Prefs prefs(file);
  prefs.setInt("HighScore", 1);
  EXPECT_FALSE(prefs.save(&log));
  const engine::LogEntry* error = onlyError(log);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->text.find(file.string()), std::string::npos) << error->text;
  EXPECT_EQ(readBytes(dir.path() / "blocker"), "not a folder");
  EXPECT_FALSE(prefs.save());  // without a log it still says it failed
}

// The temporary file was written before the rename failed; it must not be left behind.
TEST(PrefsSave, FailedRenameLeavesNoTemporaryFile) {
  ScratchFolder dir;
  const fs::path file = dir.path() / "prefs.json";
  // A file can't be renamed onto a folder, and the one inside keeps it from being empty, so it
  // can't simply be replaced either.
  fs::create_directories(file / "in the way");
  Log log;
  Prefs prefs(file);
  prefs.setInt("HighScore", 1);
  EXPECT_FALSE(prefs.save(&log));
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(dir.entriesContaining(".tmp").empty());
}

TEST(PrefsSave, UnwritableTextFailsAndKeepsTheOldFile) {
  ScratchFolder dir;
  Log log;
  Prefs prefs(dir.path() / "prefs.json");
  prefs.setString("VRK_playerName", "User0042");
  ASSERT_TRUE(prefs.save(&log));

  // 0xff is not valid UTF-8 and so has no place in JSON text. The setter accepts it; the save is
  // what fails.
  prefs.setString("VRK_playerName", "bad \xff byte");
  EXPECT_FALSE(prefs.save(&log));
  EXPECT_EQ(log.count(LogLevel::Error), 1u);

  // Read through a second store, because the first one still holds the bad text in memory.
  Prefs reread(prefs.file());
  EXPECT_TRUE(reread.load(log));
  EXPECT_EQ(reread.getString("VRK_playerName"), "User0042");
  EXPECT_TRUE(dir.entriesContaining(".tmp").empty());
}

}  // namespace
