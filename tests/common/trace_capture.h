#pragma once
// Opens a world's match trace into a temporary file and reads its events
// back, so a test can check what the game wrote without a run of the program.

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/trace.h"
#include "engine/world.h"

namespace test_support {

class TraceCapture {
 public:
  explicit TraceCapture(engine::World& world) : file_(std::tmpfile(), [](std::FILE* f) { std::fclose(f); }) {
    world.statics<engine::Trace>().open(file_);
  }

  // Every event written so far, or only those named `ev`.
  std::vector<nlohmann::json> events(const std::string& ev = "") const {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::vector<nlohmann::json> out;
    std::string line;
    int c;
    while ((c = std::fgetc(file_.get())) != EOF) {
      if (c != '\n') {
        line.push_back(static_cast<char>(c));
        continue;
      }
      auto j = nlohmann::json::parse(line);
      if (ev.empty() || j["ev"] == ev) out.push_back(std::move(j));
      line.clear();
    }
    std::fseek(file_.get(), 0, SEEK_END);
    return out;
  }

 private:
  std::shared_ptr<std::FILE> file_;
};

}  // namespace test_support
