#pragma once
// The files a run writes (the match trace, the summary, the screenshot): each
// one's folder is made at the start of the run if missing, so a run never
// plays to its end only to find nowhere to write.

#include <cstdio>
#include <memory>
#include <string>

namespace app {

// Makes the folder `path` goes in, if missing; false with the reason in `error`.
bool makeFolderFor(const std::string& path, std::string& error);

// The open file, or null with the reason in `error` ("Permission denied").
std::shared_ptr<std::FILE> openTraceFile(const std::string& path, std::string& error);

}  // namespace app
