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
#include <optional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/buildconfig/BuildConfig.hpp"
#include "platform/system/Num.hpp"
#include "support/GameServer.hpp"
#include "support/PageText.hpp"
#include "support/TestPageBridge.hpp"

namespace editorrun {

namespace fs = std::filesystem;

class EditorRun {
 public:
  // `gameDir`: the built packaged game (its manifest/ and assets/). `runDir` is made afresh. With `home` the run
  // has no game id, so it starts on the editor's home screen.
  EditorRun(const std::string& gameDir, const std::string& runDir, bool home = false) : runDir_(runDir), home_(home) {
    makeRunFolder(gameDir);
    server_ = std::make_unique<nettest::GameServer>(gameDir, runDir_);
    writeConfig();
    answerShell();
    // The owner's right: edit and save.
    server_->answer(server_->gameServicesURL() + "/game/perms/" + std::to_string(gameId) + "?auth_token=null",
                    "{\"perms\":3}");
    answerEdits();
    answerClassEdits();
    answerGameAndLevels();
    answerAchievements();
    answerSpriteBrowser();
    answerSounds();
    page_ = pagetest::TestPageBridge::install();
  }

  const std::string& runDir() const { return runDir_; }
  nettest::GameServer& server() { return *server_; }
  pagetest::TestPageBridge& page() { return *page_; }

  const std::int32_t gameId = buildconfig::BuildConfig::gameId;
  // The first id the server gives a new entity; each new one takes the next.
  static constexpr std::int32_t kFirstNewId = 700001;
  // The first id the server gives a new entity class.
  static constexpr std::int32_t kFirstNewClassId = 810001;
  // The first id the server gives a new level.
  static constexpr std::int32_t kFirstNewLevelId = 90301;
  // The first id the server gives a new achievement.
  static constexpr std::int32_t kFirstNewAchievementId = 6401;
  // The signed-in user (the sample game's author), the session the server gives it, and the game "game/new"
  // makes: empty, one level.
  static constexpr std::int32_t kUserId = 48213;
  static constexpr const char* kSessionToken = "sample-session-7f3a";
  static constexpr std::int32_t kNewGameId = 5318901;
  static constexpr std::int32_t kNewLevelId = 5318902;
  // The games "game/play_games" lists after the sample game: everyone's on three pages, and the user's own.
  static constexpr std::int32_t kPublicGames[3] = {9, 9, 4};
  // The user's uploaded sounds, as "asset_sound/list_uploads" lists them.
  static constexpr const char* kUploads[2] = {"48213u/boing.mp3", "48213u/a_rather_long_name_of_an_uploaded_fx.mp3"};

  // The value of one query parameter of a request target, its name decoded ("game[page]"); none when missing.
  static std::optional<std::string> queryValue(const std::string& target, const std::string& name) {
    return nettest::GameServer::queryValue(target, name);
  }
  // The value of one form variable of a posted body, decoded; empty when it is missing.
  static std::string formValue(const std::string& body, const std::string& name) {
    return nettest::GameServer::formValue(body, name);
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

  // The class window's writes: a new class takes the next class id, an update keeps its own; every save gives
  // the next version; a delete is answered with its method. (The server itself keeps the classes' pictures.)
  void answerClassEdits() {
    auto nextClass = std::make_shared<std::atomic<std::int32_t>>(kFirstNewClassId);
    auto version = std::make_shared<std::atomic<std::int32_t>>(1);
    server_->respond("entity_class/new", [nextClass, version](const nettest::Request&) {
      return "{\"id\":" + std::to_string((*nextClass)++) + ",\"version\":" + std::to_string(++*version) + "}";
    });
    server_->respond("entity_class/update", [version](const nettest::Request& r) {
      const std::string path = r.path;
      const std::string id = path.substr(path.find_last_of('/') + 1);
      return "{\"id\":" + std::to_string(platform::system::num::parseIntOr0(id)) +
             ",\"version\":" + std::to_string(++*version) + "}";
    });
    server_->respond("entity_class/destroy", [](const nettest::Request&) {
      return std::string("{\"method\":\"destroy\"}");
    });
  }

  // The settings and levels windows' requests: the game's settings and a swap of two levels are taken as sent,
  // a new level gets a fresh id, a level's save and delete their method back.
  void answerGameAndLevels() {
    auto next = std::make_shared<std::atomic<std::int32_t>>(kFirstNewLevelId);
    server_->respond("game/update", [](const nettest::Request&) { return std::string("{\"method\":\"update\"}"); });
    server_->respond("level/swap_ords", [](const nettest::Request&) { return std::string("{\"method\":\"swap_ords\"}"); });
    server_->respond("level/new", [next](const nettest::Request&) { return "{\"id\":" + std::to_string((*next)++) + "}"; });
    for (const char* action : {"update", "delete"})
      server_->respond(std::string("level/") + action, [action](const nettest::Request& r) {
        return "{\"method\":\"" + std::string(action) + "\",\"id\":" +
               std::to_string(platform::system::num::parseIntOr0(r.path.substr(r.path.find_last_of('/') + 1))) + "}";
      });
  }

  // The achievement panel's and window's requests on the game's achievements, which this server keeps: the list
  // ("for_game", none at first), a new one with the next id, an update of the name and description, a delete
  // (of an id the game has; any other fails), an icon's upload; and the leaderboard panel's reset of every score.
  void answerAchievements() {
    struct Kept {
      std::mutex mutex;
      std::vector<std::pair<std::int32_t, std::pair<std::string, std::string>>> achievements;
      std::int32_t next = kFirstNewAchievementId;
    };
    auto kept = std::make_shared<Kept>();
    const auto idOf = [](const nettest::Request& r) {
      return platform::system::num::parseIntOr0(r.path.substr(r.path.find_last_of('/') + 1));
    };
    const auto text = [](const std::string& s) {
      std::string out = "\"";
      for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
      }
      return out + "\"";
    };
    server_->respond("achievement/for_game", [kept, text](const nettest::Request&) {
      std::lock_guard lock(kept->mutex);
      std::string out = "[";
      for (const auto& [id, named] : kept->achievements)
        out += (out.size() > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(id) + ",\"name\":" +
               text(named.first) + ",\"info\":" + text(named.second) + ",\"icon\":false}";
      return out + "]";
    });
    server_->respond("achievement/create", [kept](const nettest::Request& r) {
      std::lock_guard lock(kept->mutex);
      const std::int32_t id = kept->next++;
      kept->achievements.push_back({id, {queryValue(r.target, "achievement[name]").value_or(""),
                                         queryValue(r.target, "achievement[info]").value_or("")}});
      return "{\"id\":" + std::to_string(id) + "}";
    });
    server_->respond("achievement/update", [kept, idOf](const nettest::Request& r) {
      std::lock_guard lock(kept->mutex);
      const std::int32_t id = platform::system::num::parseIntOr0(queryValue(r.target, "achievement[id]").value_or(""));
      for (auto& [kid, named] : kept->achievements)
        if (kid == id || kid == idOf(r))
          named = {queryValue(r.target, "achievement[name]").value_or(""), queryValue(r.target, "achievement[info]").value_or("")};
      return std::string("{\"method\":\"update\"}");
    });
    server_->respond("achievement/delete", [kept, idOf](const nettest::Request& r) {
      std::lock_guard lock(kept->mutex);
      const std::int32_t id = idOf(r);
      const auto before = kept->achievements.size();
      std::erase_if(kept->achievements, [id](const auto& a) { return a.first == id; });
      // No such achievement: a reply the client takes for a failure.
      return kept->achievements.size() < before ? std::string("{\"method\":\"delete\"}") : std::string("no such achievement");
    });
    server_->respond("asset_image/update_achievement",
                     [](const nettest::Request&) { return std::string("{\"method\":\"update_achievement\"}"); });
    server_->respond("leaderboard/reset", [](const nettest::Request&) { return std::string("{\"method\":\"reset\"}"); });
  }

  // The sprite browser's lists: the author's games (as "play_games" lists them: the sample game, "Test Bed" and
  // "Old Draft"), the sprite library of the sample art (tools/sample_art.py SPRITE_GROUPS: the same groups,
  // frame series and counts) and a game's class pictures, two for "Test Bed" and none for any other.
  void answerSpriteBrowser() {
    const std::int32_t sample = gameId;
    server_->respond("asset_image/my_games", [sample](const nettest::Request&) {
      return "[{\"id\":" + std::to_string(sample) + ",\"name\":\"Sample Game\"},{\"id\":" +
             std::to_string(sample + 3) + ",\"name\":\"Test Bed\"},{\"id\":" + std::to_string(sample + 4) +
             ",\"name\":\"Old Draft\"}]";
    });
    server_->respond("asset_image/my_sprites", [](const nettest::Request&) {
      return std::string(
          R"([{"label":"Blocks","path":"blocks","sprites":[{"label":"Crate","path":"crate","prefix":"crate","count":12},)"
          R"({"label":"Brick","path":"brick","prefix":"brick","count":3}]},)"
          R"({"label":"Characters","path":"characters","sprites":[{"label":"Walker","path":"walker","prefix":"walk","count":8}]}])");
    });
    server_->respond("asset_image/sprites_for_game", [sample](const nettest::Request& r) {
      const std::int32_t gid = platform::system::num::parseIntOr0(r.path.substr(r.path.find_last_of('/') + 1));
      return "{\"gid\":" + std::to_string(gid) + ",\"ec_ids\":" + (gid == sample + 3 ? "[1,2]" : "[]") + "}";
    });
  }

  // The sound picker's requests: the user's two uploads (one with a name of 40 characters after its owner's
  // prefix), their deletes, and every preview answered with a packaged sound (the chime where the game has no
  // sound of that name).
  void answerSounds() {
    server_->respond("asset_sound/list_uploads", [](const nettest::Request&) {
      return "{\"objects\":[\"" + std::string(kUploads[0]) + "\",\"" + kUploads[1] + "\"]}";
    });
    server_->respond("asset_sound/delete", [](const nettest::Request&) { return std::string("{\"method\":\"delete\"}"); });
    server_->answerSounds("effects/achievement2.mp3");
  }

  // The shell's requests: the token check (the user's id for the session this server gave, else 0), sign-in
  // and registration, the pages of published games (the sample game first), a game's delete, and a new game
  // that loads empty.
  void answerShell() {
    const std::string token = kSessionToken;
    server_->respond("users/get_id", [token](const nettest::Request& r) {
      return queryValue(r.target, "auth_token").value_or("") == token ? std::to_string(kUserId) : std::string("0");
    });
    const std::string user = "{\"user\":{\"id\":" + std::to_string(kUserId) +
                             ",\"username\":\"sample\",\"authentication_token\":\"" + token + "\"}}";
    server_->respond("users/sign_in.json", [user](const nettest::Request&) { return user; });
    server_->respond("users.json", [user](const nettest::Request&) { return user; });
    const std::int32_t sample = gameId;
    server_->respond("game/play_games", [sample](const nettest::Request& r) {
      const bool mine = queryValue(r.target, "game[mine]").value_or("") == "true";
      const std::int32_t offset = platform::system::num::parseIntOr0(queryValue(r.target, "game[page]").value_or("0"));
      return gamesPage(sample, mine, offset);
    });
    server_->respond("game/delete", [](const nettest::Request&) { return std::string("{\"method\":\"delete\"}"); });
    server_->respond("game/new", [](const nettest::Request&) { return std::to_string(kNewGameId); });
    const std::string fresh = std::to_string(kNewGameId);
    server_->respond("game/fetch/" + fresh, [](const nettest::Request&) {
      const std::string id = std::to_string(kNewGameId), level = std::to_string(kNewLevelId);
      return "{\"game\":{\"id\":" + id + ",\"name\":\"New Game\",\"gridSize\":32,\"width\":30,\"height\":20," +
             "\"gravityX\":0,\"gravityY\":10,\"user_id\":" + std::to_string(kUserId) +
             ",\"zembrix_version\":2,\"entity_classes\":[],\"levels\":[{\"id\":" + level +
             ",\"name\":\"Level 1\",\"ordinal\":1,\"bg_color\":\"0xFFFFFF\",\"game_id\":" + id + "}]}}";
    });
    server_->respond("game/perms/" + fresh, [](const nettest::Request&) { return std::string("{\"perms\":3}"); });
    server_->respond("entity/for_level/" + std::to_string(kNewLevelId),
                     [](const nettest::Request&) { return std::string("[]"); });
  }

  // One page of "play_games" from `offset`: the sample game first, then made-up games (the third of them with a
  // screenshot the server does not have); the user's own are the sample game and two more, all on the first.
  static std::string gamesPage(std::int32_t sample, bool mine, std::int32_t offset) {
    const auto record = [](std::int32_t id, const std::string& name, bool shot) {
      return "{\"game\":{\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
             "\",\"username\":\"sample\",\"has_screenshot\":" + (shot ? "true" : "false") + "}}";
    };
    std::string out = "[";
    const auto add = [&out](const std::string& item) { out += (out.size() > 1 ? "," : "") + item; };
    if (mine) {
      if (offset == 0)
        for (const auto& item : {record(sample, "Sample Game", false), record(sample + 3, "Test Bed", false),
                                 record(sample + 4, "Old Draft", false)})
          add(item);
      return out + "]";
    }
    const std::int32_t page = offset / 9;
    if (page < 0 || page > 2) return out + "]";
    for (std::int32_t i = 0; i < kPublicGames[page]; ++i) {
      const std::int32_t n = offset + i;
      add(n == 0 ? record(sample, "Sample Game", false)
                 : record(sample + 100 + n, "Game " + std::to_string(n + 1), n == 2));
    }
    return out + "]";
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
        << "<gameId>" << (home_ ? 0 : gameId) << "</gameId>\n"
        << "<mode>play</mode>\n"
        << "</config>\n";
  }

  std::string runDir_;
  bool home_ = false;
  std::unique_ptr<nettest::GameServer> server_;
  std::shared_ptr<pagetest::TestPageBridge> page_;
};

}  // namespace editorrun
