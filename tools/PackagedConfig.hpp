#pragma once
// The game's configuration read as the game reads it (util::Config over the packaged-asset library), also from
// a game folder that has no manifest of its own, such as the game's sources.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Config.hpp"
#include "platform/assets/Assets.hpp"

namespace tools {

// A folder with the manifest that lists only the configuration of `root`, for a root that has no
// manifest of its own; empty when there is nothing to list. The caller removes it.
inline std::string packageConfigOnly(const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path config = fs::path(root) / util::Config::CONFIG_ASSET;
  std::error_code error;
  if (fs::exists(fs::path(root) / "manifest/default.json") || !fs::exists(config)) return {};
  std::string pattern = (fs::temp_directory_path() / "packaged-config-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path dir = pattern;
  fs::create_directories(dir / "manifest");
  fs::create_directories((dir / util::Config::CONFIG_ASSET).parent_path());
  fs::copy_file(config, dir / util::Config::CONFIG_ASSET, error);
  std::ofstream(dir / "manifest/default.json")
      << "{\"assets\":[{\"id\":\"" << util::Config::CONFIG_ASSET << "\",\"path\":\"" << util::Config::CONFIG_ASSET
      << "\",\"type\":\"TEXT\"}]}\n";
  return error ? std::string() : dir.string();
}

// Installs the asset library on `root` (or on its configuration alone) and loads the configuration; false
// when it could not be read (util::Config::problem says why).
inline bool loadConfig(const std::string& root) {
  const std::string configOnly = packageConfigOnly(root);
  platform::assets::Assets::init(configOnly.empty() ? root : configOnly);
  std::make_shared<util::Config>()->load();
  if (!configOnly.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(configOnly, ignored);
  }
  return util::Config::isLoaded();
}

}  // namespace tools
