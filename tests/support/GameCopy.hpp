#pragma once
// The packaged game as the build lays it out (its manifest and assets), copied to a folder of a test's or a
// benchmark's own, so it can edit the game's files without touching the build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gamecopy {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces `dir` by a fresh copy of the packaged game.
inline void copyPackagedGame(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* part : {"manifest", "assets"})
    fs::copy(fs::path(MOBRA_BUILD_DIR) / part, dir / part, fs::copy_options::recursive);
}

// The copy's answer file whose text holds `marker`, or an empty path.
inline fs::path answerHolding(const fs::path& dir, const std::string& marker) {
  for (const auto& file : fs::directory_iterator(dir / "assets")) {
    if (!file.is_regular_file() || file.path().extension() != ".json") continue;
    if (readFile(file.path()).find(marker) != std::string::npos) return file.path();
  }
  return {};
}

}  // namespace gamecopy
