#pragma once
// Replacing a file so that a reader, or a crash at any moment, sees either the
// old file or the new one, never a part of either: the bytes go to a fresh
// temporary file beside the target, which is synced and renamed over it.

#include <filesystem>
#include <string>

namespace engine {

// Creates the target's folder when missing. Returns false and says why in
// `reason` when any step fails; the temporary file is then removed.
bool replaceFileAtomically(const std::filesystem::path& target, const std::string& bytes, std::string& reason);

}  // namespace engine
