#pragma once
// The match trace's file: opened for writing, its folder made if missing.

#include <cstdio>
#include <memory>
#include <string>

namespace app {

// The open file, or null with the reason in `error` ("Permission denied").
std::shared_ptr<std::FILE> openTraceFile(const std::string& path, std::string& error);

}  // namespace app
