// The README's examples run as written: every block of commands of the built
// programs, in a scratch folder whose build-release/ is this build. A command
// put in the background that starts a room server is waited for until it
// serves, as a reader would; the other background commands must end well.
// Where the machine allows, the block runs in a network of its own, so the
// default ports it names are free whatever else runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A block of indented lines every one of which is a command of ours (or the
// echo and curl around them); scripts/run and scripts/test install and build, and are not run.
bool isExample(const std::vector<std::string>& block) {
  for (const std::string& line : block)
    if (!startsWith(line, "build-release/") && !startsWith(line, "echo ") && !startsWith(line, "curl ")) return false;
  return !block.empty();
}

std::vector<std::vector<std::string>> examples(const std::vector<std::string>& readme) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> block;
  bool afterBlank = true;
  for (const std::string& line : readme) {
    const bool indented = startsWith(line, "    ") && line.find_first_not_of(' ') != std::string::npos;
    if (indented && (afterBlank || !block.empty())) {
      block.push_back(line.substr(4));
    } else {
      if (isExample(block)) out.push_back(block);
      block.clear();
    }
    afterBlank = line.find_first_not_of(' ') == std::string::npos;
  }
  if (isExample(block)) out.push_back(block);
  return out;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The text as one single-quoted word of the shell.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The block as a shell script; its last line says "example ended: N" with the failures counted.
std::string script(const std::vector<std::string>& block) {
  std::ostringstream s;
  s << "serving() { for i in $(seq 200); do grep -q 'serving with' \"$1\" && return 0; sleep 0.05; done; return 1; }\n"
    << "failed=0; servers=; others=\n";
  int n = 0;
  for (std::string line : block) {
    ++n;
    s << "echo " << quoted("$ " + line) << "\n";
    if (!endsWith(line, " &")) {
      s << "( " << line << " ) || { echo \"failed with $?\"; failed=$((failed+1)); }\n";
      continue;
    }
    line.resize(line.size() - 2);
    const std::string log = "background-" + std::to_string(n) + ".log";
    s << line << " > " << log << " 2>&1 &\n";
    if (line.find("torvane-server") != std::string::npos)
      s << "servers=\"$servers $!\"; serving " << log << " || { cat " << log << "; failed=$((failed+1)); }\n";
    else
      s << "others=\"$others $!\"\n";
  }
  s << "for p in $others; do wait $p || { echo \"a background command failed with $?\"; failed=$((failed+1)); }; done\n"
    << "cat background-*.log 2>/dev/null\n"
    << "for p in $servers; do kill $p; wait $p; done\n"
    << "echo \"example ended: $failed\"\n";
  return s.str();
}

// In a network of its own when the machine allows one; else on the machine's.
std::string runner() {
  if (std::system("unshare -rn ip link set lo up > /dev/null 2>&1") == 0)
    return "unshare -rn sh -c 'ip link set lo up && exec bash example.sh'";
  return "bash example.sh";
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(ReadmeExamples, EveryBlockOfCommandsRunsAsWrittenWithoutAWarning) {
  const auto blocks = examples(lines(TORVANE_README));
  ASSERT_GE(blocks.size(), 4u) << "the configuration, progress, two players and the simulator";
  const std::string run = runner();
  for (const auto& block : blocks) {
    SCOPED_TRACE(block.front());
    test_support::ScratchFolder dir;
    fs::create_directory_symlink(TORVANE_BUILD_DIR, dir.path() / "build-release");
    std::ofstream(dir.path() / "example.sh") << script(block);
    const std::string command = "cd '" + dir.path().string() + "' && " + run + " > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string out = readAll(dir.path() / "out.txt");
    EXPECT_NE(out.find("example ended: 0\n"), std::string::npos) << out;
    for (const char* alarm : {"warning:", "error:", "is locked"})
      EXPECT_EQ(out.find(alarm), std::string::npos) << alarm << "\n" << out;
  }
}
