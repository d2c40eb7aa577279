/*
 * Tests how the stored garage choice becomes five part indices: parsing one text, reading the five
 * keys into a tuple, and the names and keys of the categories. It needs only prefs and a log, no
 * world.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/prefs.h"
#include "garage/part.h"

using garage::Part;
using garage::PartTuple;

TEST(PartIndexText, IsParsedAsDecimal) {
  struct Case {
    const char* text;
    // Empty when the text is not wholly a number, so "2x" fails rather than giving 2. A negative
    // number does parse: -1 comes back as a value, and the parser makes no range check.
    std::optional<int> index;
  } cases[] = {{"0", 0}, {"3", 3}, {"05", 5}, {"12", 12}, {"-1", -1},
               {"", std::nullopt}, {"abc", std::nullopt}, {"2x", std::nullopt}, {" 1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(garage::parsePartIndex(c.text), c.index) << '"' << c.text << '"';
}

TEST(StoredPartChoice, ReadsTheFiveKeysInTupleOrder) {
  engine::Prefs prefs;
  engine::Log log;
  prefs.setString("ADD_activeLeg", "1");
  prefs.setString("ADD_activeShoulder", "2");
  prefs.setString("ADD_activeCockpit", "05");
  prefs.setString("ADD_activeWeapon", "3");
  prefs.setString("ADD_activeBack", "4");
  // The five values all differ, so two swapped keys would show. "05" is read as 5.
  EXPECT_EQ(garage::readStoredChoice(prefs, log), (PartTuple{{1, 2, 5, 3, 4}}));
  EXPECT_EQ(log.entries().size(), 0u);
}

// A missing key is the default "0"; a damaged one also builds part 0, with a warning.
TEST(StoredPartChoice, MissingOrDamagedKeysReadAsTheFirstPart) {
  engine::Prefs prefs;
  engine::Log log;
  prefs.setString("ADD_activeWeapon", "laser");
  prefs.setString("ADD_activeBack", "2");
  PartTuple tuple = garage::readStoredChoice(prefs, log);
  EXPECT_EQ(tuple, (PartTuple{{0, 0, 0, 0, 2}}));
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning,
                           "Stored part choice ADD_activeWeapon is not an index: \"laser\"; using 0"));
  // Just the damaged weapon key is reported; the three missing keys fall back to 0 silently.
  EXPECT_EQ(log.entries().size(), 1u);
}

TEST(PartCategory, NamesAndKeysFollowTheTupleOrder) {
  std::vector<std::string> names, keys;
  for (Part p : garage::kParts) {
    names.emplace_back(garage::partName(p));
    keys.push_back(garage::activePartKey(p));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"leg", "shoulder", "cockpit", "weapon", "back"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"ADD_activeLeg", "ADD_activeShoulder", "ADD_activeCockpit",
                                            "ADD_activeWeapon", "ADD_activeBack"}));
}
