#pragma once
// The packaged sample game run the way a page hosts the editor, for the editor launcher and its test: a run
// folder with the game's manifest and assets and a configuration of its own that names a local game server
// (services, assets, the game's id, start in play mode), that server (which grants the right to save), and
// a test page installed as the page bridge, so that start-up takes the web road: not play-only, online.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/buildconfig/BuildConfig.hpp"
#include "support/GameServer.hpp"
#include "support/PageText.hpp"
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
    answerEdits();
    page_ = pagetest::TestPageBridge::install();
  }

  const std::string& runDir() const { return runDir_; }
  nettest::GameServer& server() { return *server_; }
  pagetest::TestPageBridge& page() { return *page_; }

  const std::int32_t gameId = buildconfig::BuildConfig::gameId;
  // The first id the server gives a new entity; each new one takes the next.
  static constexpr std::int32_t kFirstNewId = 700001;

  // The value of one form variable of a posted body, decoded; empty when it is missing.
  static std::string formValue(const std::string& body, const std::string& name) {
    for (std::size_t at = 0; at <= body.size();) {
      const std::size_t amp = std::min(body.find('&', at), body.size());
      const std::string pair = body.substr(at, amp - at);
      if (pair.rfind(name + "=", 0) == 0) return pagetext::urlDecode(pair.substr(name.size() + 1));
      at = amp + 1;
    }
    return {};
  }

 private:
  // The editor's entity and behaviour edits succeed: a new entity, a clone stroke and a paste get fresh ids, one for each
  // entity posted ("positions" of a stroke, records of a paste), the rest their method back.
  void answerEdits() {
    auto next = std::make_shared<std::atomic<std::int32_t>>(kFirstNewId);
    const auto ids = [next](std::size_t n) {
      std::string out = "[";
      for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string((*next)++);
      return out + "]";
    };
    const auto count = [](const std::string& text, const std::string& part) {
      std::size_t n = 0;
      for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
      return n;
    };
    server_->respond("entity/new", [next](const nettest::Request&) {
      return "{\"id\":" + std::to_string((*next)++) + "}";
    });
    server_->respond("entity/clone", [ids, count](const nettest::Request& r) {
      const std::string positions = formValue(r.body, "positions");
      return "{\"method\":\"clone\",\"ids\":" + ids(positions.empty() ? 0 : count(positions, ",") + 1) + "}";
    });
    server_->respond("entity/new_list", [ids, count](const nettest::Request& r) {
      return "{\"method\":\"new_list\",\"ids\":" + ids(count(formValue(r.body, "entities"), "\"cid\"")) + "}";
    });
    // A saved behaviour graph gets the next version, as the server counts them.
    auto version = std::make_shared<std::atomic<std::int32_t>>(1);
    for (const char* action : {"behavior/update", "behavior/new"})
      server_->respond(action, [version](const nettest::Request&) {
        return "{\"version\":" + std::to_string(++*version) + "}";
      });
    for (const char* action : {"update", "destroy", "move_list", "destroy_list"})
      server_->respond(std::string("entity/") + action, [action](const nettest::Request&) {
        return std::string("{\"method\":\"") + action + "\"}";
      });
  }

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
