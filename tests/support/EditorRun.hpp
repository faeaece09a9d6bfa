#pragma once
// The packaged sample game run the way a page hosts the editor, for the editor launcher and its test: a run
// folder with the game's manifest and assets and a configuration of its own that names a local game server
// (services, assets, the game's id, start in play mode), that server (which grants the right to save), and
// a test page installed as the page bridge, so that start-up takes the web road: not play-only, online.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "buildconfig/BuildConfig.hpp"
#include "support/GameServer.hpp"
#include "support/TestPageBridge.hpp"

namespace editorrun {

namespace fs = std::filesystem;

class EditorRun {
 public:
  // `gameDir`: the built packaged game (its manifest/ and assets/). `runDir` is made afresh.
  EditorRun(const std::string& gameDir, const std::string& runDir) : runDir_(runDir) {
    makeRunFolder(gameDir);
    server_ = std::make_unique<nettest::GameServer>(gameDir, runDir_);
    writeConfig();
    // The owner's right: edit and save.
    server_->answer(server_->gameServicesURL() + "/game/perms/" + std::to_string(gameId) + "?auth_token=null",
                    "{\"perms\":3}");
    page_ = pagetest::TestPageBridge::install();
  }

  const std::string& runDir() const { return runDir_; }
  nettest::GameServer& server() { return *server_; }
  pagetest::TestPageBridge& page() { return *page_; }

  const std::int32_t gameId = buildconfig::BuildConfig::gameId;

 private:
  // The game's manifest and every packaged file by symbolic link, except the configuration, which is the run's.
  void makeRunFolder(const std::string& gameDir) {
    const fs::path game = fs::absolute(gameDir);
    if (!fs::exists(game / "manifest/default.json") || !fs::is_directory(game / "assets"))
      throw std::runtime_error("no packaged game in " + game.string() + " (build it first)");
    // Only an earlier run folder is replaced, never a folder that holds something else.
    if (fs::exists(runDir_) && !fs::is_empty(runDir_) && !fs::is_symlink(fs::path(runDir_) / "manifest/default.json"))
      throw std::runtime_error(runDir_ + " is not a run folder; not replacing it");
    fs::remove_all(runDir_);
    fs::create_directories(fs::path(runDir_) / "manifest");
    fs::create_directories(fs::path(runDir_) / "assets/config");
    fs::create_symlink(game / "manifest/default.json", fs::path(runDir_) / "manifest/default.json");
    for (const auto& entry : fs::directory_iterator(game / "assets")) {
      if (entry.path().filename() == "config") continue;
      fs::create_symlink(entry.path(), fs::path(runDir_) / "assets" / entry.path().filename());
    }
  }

  void writeConfig() {
    const std::string assets = server_->assetURL();
    // The root element must be the file's first node.
    std::ofstream(fs::path(runDir_) / "assets/config/config.txt")
        << "<config>\n"
        << "<servicesURL>" << server_->servicesURL() << "</servicesURL>\n"
        << "<assetURL>" << assets << "</assetURL>\n"
        << "<audioAssetURL>" << assets << "/audio/</audioAssetURL>\n"
        << "<audioUploadURL>" << assets << "/audio/uploads/</audioUploadURL>\n"
        << "<platform>desktop</platform>\n"
        << "<gameId>" << gameId << "</gameId>\n"
        << "<mode>play</mode>\n"
        << "</config>\n";
  }

  std::string runDir_;
  std::unique_ptr<nettest::GameServer> server_;
  std::shared_ptr<pagetest::TestPageBridge> page_;
};

}  // namespace editorrun
