#pragma once
// The remote configuration's document: one JSON object whose members are all
// text, {"live_version": "1.3;1.4;", "title": "...", "message": "..."}. The
// server reads it from its file, serves it, and the client keeps a copy.

#include <map>
#include <optional>
#include <string>

namespace services {

using ConfigValues = std::map<std::string, std::string>;

// The values, or nothing with the reason in `error` when the text is not such an object.
std::optional<ConfigValues> parseConfigDocument(const std::string& text, std::string& error);
std::string writeConfigDocument(const ConfigValues& values);

}  // namespace services
