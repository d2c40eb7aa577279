#pragma once
// A stand-in for a desktop helper program (notify-send, xdg-open): a shell
// script in a scratch folder that writes each argument it gets on a line of
// its own, so a test can see exactly what the game passed.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"

namespace test_support {

class FakeProgram {
 public:
  FakeProgram(const ScratchFolder& dir, const std::string& name)
      : folder_(dir.path() / "bin"), record_(dir.file(name + ".args")) {
    std::filesystem::create_directories(folder_);
    const auto script = folder_ / name;
    writeBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record_.string() +
                           "'; done\nprintf '%s\\n' '--end--' >> '" + record_.string() + "'\n");
    ::chmod(script.c_str(), 0755);
  }
  // The search path that finds the fake.
  std::string searchPath() const { return folder_.string(); }

  // The arguments of each run, waiting up to `seconds` for `runs` of them to finish.
  std::vector<std::vector<std::string>> runs(size_t runs, double seconds = 5) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      auto seen = parse();
      if (seen.size() >= runs || std::chrono::steady_clock::now() > deadline) return seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  std::vector<std::vector<std::string>> parse() const {
    std::vector<std::vector<std::string>> all;
    std::vector<std::string> current;
    std::string text = std::filesystem::exists(record_) ? readBytes(record_) : "";
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      if (line == "--end--") {
        all.push_back(current);
        current.clear();
      } else {
        current.push_back(line);
      }
    }
    return all;
  }
  std::filesystem::path folder_;
  std::filesystem::path record_;
};

}  // namespace test_support
