#pragma once
// Stored preferences: typed int, float and text values under case-sensitive
// keys (spaces allowed). Saved as JSON by atomic replace, so a crash at any
// moment leaves either the old file or the new one, never a damaged one.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace engine {

class Log;

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  // The file used when the player names none: $XDG_CONFIG_HOME/torvane-clash/prefs.json,
  // else ~/.config/torvane-clash/prefs.json.
  static std::filesystem::path defaultPath();

  Prefs() = default;  // in memory only; save() does nothing
  explicit Prefs(std::filesystem::path file) : file_(std::move(file)) {}

  // Reads the file. A missing file gives an empty store. A file that cannot be
  // read is moved aside to "<name>.corrupt-<timestamp>", reported at error
  // level, and the store starts empty. A file with values that cannot be read
  // keeps every other value; the unreadable ones are dropped and reported, and
  // a copy of the whole file goes to that same aside name. Returns false in
  // either case. Temporary
  // files of this store left by a save that was killed, older than a minute,
  // are removed first.
  bool load(Log& log);
  // Writes the file by atomic replace. Returns false (and logs) on failure.
  bool save(Log* log = nullptr) const;

  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0.0f) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  void setInt(const std::string& key, int value) { store(key, value); }
  void setFloat(const std::string& key, float value) { store(key, value); }
  void setString(const std::string& key, std::string value) { store(key, std::move(value)); }
  // A value that this run reads like a stored one but that save() leaves
  // out; setting the key the usual way later stores it after all.
  void setForThisRun(const std::string& key, Value value) {
    values_[key] = std::move(value);
    runOnly_.insert(key);
  }
  bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
  void deleteKey(const std::string& key) {
    values_.erase(key);
    runOnly_.erase(key);
  }
  void deleteAll() {
    values_.clear();
    runOnly_.clear();
  }

  const std::filesystem::path& file() const { return file_; }
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  void store(const std::string& key, Value value) {
    values_[key] = std::move(value);
    runOnly_.erase(key);
  }

  std::filesystem::path file_;
  std::map<std::string, Value> values_;
  std::set<std::string> runOnly_;
};

}  // namespace engine
