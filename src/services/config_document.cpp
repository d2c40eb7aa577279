/*
 * Converts between JSON text and a map of text values. Reading is all or nothing: the first fault
 * refuses the whole document.
 */
#include "services/config_document.h"

#include <nlohmann/json.hpp>

namespace services {

std::optional<ConfigValues> parseConfigDocument(const std::string& text, std::string& error) {
  // With exceptions off, a failed parse comes back as a discarded value, which must be checked
  // before anything else.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  ConfigValues values;
  for (const auto& [key, value] : doc.items()) {
    // {"a": "x", "b": 1} yields nothing and an error naming b, even though a was read.
    if (!value.is_string()) {
      error = "the value of \"" + key + "\" is not text";
      return std::nullopt;
    }
    values[key] = value.get<std::string>();
  }
  return values;
}

std::string writeConfigDocument(const ConfigValues& values) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) doc[key] = value;
  // Replace rather than throw on text that is not UTF-8: the document must always go out.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace services
