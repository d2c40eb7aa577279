// Log lines as JSON objects: one per line, whatever the text holds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/log_printer.h"

namespace server {
namespace {

TEST(LogPrinter, JsonLinesKeepTheTextWhateverItHolds) {
  const std::string hostile = "room \"a\\b\"\n\x01 é";
  const std::string line = LogPrinter::jsonLine(engine::LogLevel::Warning, hostile, 3, 1798035000.25);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["msg"], hostile);
  EXPECT_EQ(j["level"], "warning");
  EXPECT_EQ(j["shard"], 3);
  EXPECT_EQ(j["ts"], "2026-12-23T14:10:00.250Z");
  EXPECT_FALSE(nlohmann::json::parse(LogPrinter::jsonLine(engine::LogLevel::Info, "x", -1, 0)).contains("shard"));
}

}  // namespace
}  // namespace server
