#pragma once
// Runs something that writes to a FILE* and returns what it wrote.

#include <cstdio>
#include <functional>
#include <string>

namespace test_support {

inline std::string capture(const std::function<void(std::FILE*)>& write) {
  std::FILE* out = std::tmpfile();
  write(out);
  std::rewind(out);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
  std::fclose(out);
  return text;
}

}  // namespace test_support
