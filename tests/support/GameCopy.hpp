#pragma once
// The packaged game as the build lays it out (its manifest and assets), copied to a folder of a test's or a
// benchmark's own, so it can edit the game's files without touching the build.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/dynamic/Json.hpp"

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

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The packaged game record, in the copy's folder.
inline constexpr const char* kGameRecord = "assets/875fd6da5c769bbfd827ead317fed7a5.json";

// The game record's "game" object of the copy in `dir` edited in place; false when the record does not parse.
inline bool editGameRecord(const fs::path& dir, const std::function<void(platform::Dynamic&)>& edit) {
  auto parsed = platform::dynamic::Json::parse(readFile(dir / kGameRecord));
  if (!parsed) return false;
  platform::Dynamic game = parsed->field("game");
  edit(game);
  writeFile(dir / kGameRecord, platform::dynamic::Json::stringify(*parsed));
  return true;
}

// Resident memory of this process in kB.
inline long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace gamecopy
