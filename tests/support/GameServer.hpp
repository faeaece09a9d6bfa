#pragma once
// A packaged game's web services on 127.0.0.1, for the editor launcher and its test. A packaged answer file is
// named after the URL the client builds with the game's own services base (assets/ + MD5 + ".json"), and a
// packaged picture after the URL the image loader is given (assets/ + MD5 + ".png"; a picture loaded at its full
// URL is named after that URL on the game's asset base), and a packaged font definition
// after its URL on the game's asset base (assets/ + MD5 + ".xml"); so the server rebuilds those URLs from what
// it receives, with its own base replaced by the game's, and serves the file. Every
// request is recorded; what the editor posts goes to a log in the run folder; a request it has no answer
// for gets 404. Class pictures are kept as a server keeps them: what "asset_image" "update_png" and
// "update_data" post is served back at the class picture's URL and for "animations_for_entity_class", and each
// of those posts raises the sprite's version, which "version" answers (at first the class record's
// "sprite_version" in the packaged game).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Hash.hpp"
#include "support/TestServer.hpp"

namespace nettest {

class GameServer {
 public:
  // The path of the services below this server's address.
  static constexpr const char* SERVICES_PATH = "/api";

  // `gameDir`: the packaged game (its assets/ and assets/config/config.txt). `logDir`: where the logs of
  // posted bodies and of requests go; none without it.
  explicit GameServer(std::string gameDir, std::string logDir = {})
      : gameDir_(std::move(gameDir)), logDir_(std::move(logDir)) {
    gameServices_ = configValue("servicesURL").value_or("null");
    gameAssets_ = configValue("assetURL").value_or("null");
    server_.fallback([this](const Request& request) { return serve(request); });
  }

  // What a run's configuration names: this server's services and asset bases.
  std::string servicesURL() const { return server_.url(SERVICES_PATH); }
  std::string assetURL() const { return server_.url(""); }
  // The game's own services base, from its packaged configuration.
  const std::string& gameServicesURL() const { return gameServices_; }

  // Answers the request whose URL, with the game's own base, is `gameUrl`, ahead of the packaged files.
  void answer(const std::string& gameUrl, std::string json) {
    std::lock_guard lock(mutex_);
    answers_[gameUrl] = std::move(json);
  }

  // Answers every request to controller/action (as in "entity/clone"), whatever the id and query, with the JSON
  // the function makes of it, ahead of the packaged files: for answers that depend on what was posted. The
  // function runs on the server's thread.
  void respond(const std::string& controllerAction, std::function<std::string(const Request&)> make) {
    std::lock_guard lock(mutex_);
    responders_[std::string(SERVICES_PATH) + "/" + controllerAction] = std::move(make);
  }

  // Sounds fetched below "/audio/" on this server (a run's audio bases) are answered with the packaged sound of
  // that path on the game's audio base, and one the game does not ship with the packaged sound of `standIn`
  // there, so every preview plays something.
  void answerSounds(std::string standIn) {
    std::lock_guard lock(mutex_);
    soundStandIn_ = std::move(standIn);
  }

  // The next request to controller/action fails with the status (500 unless given) and no answer, whatever it
  // asks, and changes nothing this server keeps; later ones are answered as before. For the editor's roads
  // after a failed request.
  void failNext(const std::string& controllerAction, int status = 500) {
    std::lock_guard lock(mutex_);
    failing_.push_back({std::string(SERVICES_PATH) + "/" + controllerAction, status});
  }

  // The URL a web request names with the game's own services base; none for any other request.
  std::optional<std::string> gameUrl(const Request& request) const {
    const std::string prefix = std::string(SERVICES_PATH) + "/";
    if (request.target.rfind(prefix, 0) != 0) return std::nullopt;
    return gameServices_ + request.target.substr(std::string(SERVICES_PATH).size());
  }
  // The web requests received so far, as URLs with the game's own base.
  std::vector<std::string> gameUrls() const {
    std::vector<std::string> urls;
    for (const Request& r : server_.requests())
      if (auto url = gameUrl(r)) urls.push_back(*url);
    return urls;
  }
  // How many requests reached controller/action (as in "game/fetch"), whatever the id and query.
  int count(const std::string& controllerAction) const {
    const std::string path = std::string(SERVICES_PATH) + "/" + controllerAction;
    int n = 0;
    for (const Request& r : server_.requests())
      if (r.path == path || r.path.rfind(path + "/", 0) == 0) ++n;
    return n;
  }
  std::vector<Request> requests() const { return server_.requests(); }
  int notFound() const {
    std::lock_guard lock(mutex_);
    return notFound_;
  }
  // The sprite's version as "version" answers it now.
  std::int32_t spriteVersion(std::int32_t classId) const {
    std::lock_guard lock(mutex_);
    return spriteVersionLocked(classId);
  }
  // The class picture (PNG bytes) and animation records last posted for the class; none before the first.
  std::optional<std::string> keptPicture(std::int32_t classId) const {
    std::lock_guard lock(mutex_);
    const auto it = sprites_.find(classId);
    return it == sprites_.end() ? std::nullopt : it->second.png;
  }
  std::optional<std::string> keptRecords(std::int32_t classId) const {
    std::lock_guard lock(mutex_);
    const auto it = sprites_.find(classId);
    return it == sprites_.end() ? std::nullopt : it->second.records;
  }
  // Someone else saves the class's picture (and records, when given): kept and served as the editor's own
  // saves are, with the version raised. For the roads of a stale sprite and a conflict.
  void saveSpriteElsewhere(std::int32_t classId, std::string png, std::optional<std::string> records = std::nullopt) {
    std::lock_guard lock(mutex_);
    KeptSprite& sprite = keptLocked(classId);
    sprite.png = std::move(png);
    if (records) sprite.records = std::move(records);
    ++sprite.version;
  }

  // The value of one query parameter of a request target, its name decoded ("game[page]"); none when missing.
  static std::optional<std::string> queryValue(const std::string& target, const std::string& name) {
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return std::nullopt;
    return platform::net::URLVariables(std::string_view(target).substr(q + 1)).get(name);
  }
  // The value of one form variable of a posted body, decoded; empty when it is missing.
  static std::string formValue(const std::string& body, const std::string& name) {
    return platform::net::URLVariables(body).get(name).value_or("");
  }

  std::string savesLog() const { return logDir_.empty() ? std::string() : logDir_ + "/saves.log"; }
  std::string requestsLog() const { return logDir_.empty() ? std::string() : logDir_ + "/requests.log"; }

 private:
  Response serve(const Request& request) {
    const std::optional<std::string> url = gameUrl(request);
    if (const int status = url ? takeFailing(request) : 0) {
      log(request, url, status);
      return Response{status, "failing as asked", {}, false};
    }
    std::optional<std::string> body;
    std::string type = "application/json";
    if (url) {
      std::function<std::string(const Request&)> make;
      {
        std::lock_guard lock(mutex_);
        if (auto it = answers_.find(asGuest(*url)); it != answers_.end()) body = it->second;
        for (const auto& [path, responder] : responders_)
          if (!body && (request.path == path || request.path.rfind(path + "/", 0) == 0)) make = responder;
      }
      if (make) body = make(request);
      if (!body) body = spriteService(request);
      if (!body) body = packaged(platform::system::md5Hex(asGuest(*url)) + ".json");
      if (body && isGameRecord(request)) body = withKeptVersions(std::move(*body));
    } else if (soundRequest(request)) {
      body = packagedSound(request.path.substr(std::string(kAudioPath).size()));
      type = "audio/ogg";
    } else if (request.path.ends_with(".xml")) {
      body = packaged(platform::system::md5Hex(gameAssets_ + request.path) + ".xml");
      type = "text/xml";
    } else if ((body = keptClassPicture(request.path))) {
      type = "image/png";
    } else {
      body = packaged(platform::system::md5Hex(imageUrl(request.target)) + ".png");
      // A picture loaded at its full URL on the asset base (the banner's lock icon).
      if (!body) body = packaged(platform::system::md5Hex(gameAssets_ + request.path) + ".png");
      type = "image/png";
    }
    const int status = body ? 200 : 404;
    log(request, url, status);
    if (!body) {
      std::lock_guard lock(mutex_);
      ++notFound_;
      return Response{404, "no answer", {}, false};
    }
    return Response{200, std::move(*body), {{"Content-Type", type}}, false};
  }

  struct KeptSprite {
    std::int32_t version = 0;
    std::optional<std::string> png, records;
    std::optional<std::string> gameId;  // the game the picture was posted for
  };

  static constexpr const char* kImageController = "/asset_image/";

  // "asset_image" requests the server answers from what it keeps: the version, the saves, the kept records.
  // None for the rest (and for records never posted: the packaged answer serves those).
  std::optional<std::string> spriteService(const Request& request) {
    const std::string prefix = std::string(SERVICES_PATH) + kImageController;
    if (request.path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = request.path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    const std::string action = rest.substr(0, slash);
    const std::string idText = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    // A class without an id posts to the URL without one: kept under 0.
    if (!wholeNumber(idText, true)) return std::nullopt;
    const std::int32_t id = idText.empty() ? 0 : std::stoi(idText);
    std::lock_guard lock(mutex_);
    if (action == "version") return std::to_string(spriteVersionLocked(id));
    if (action == "animations_for_entity_class") {
      const auto it = sprites_.find(id);
      return it == sprites_.end() ? std::nullopt : it->second.records;
    }
    if (request.method != "POST" || (action != "update_png" && action != "update_data")) return std::nullopt;
    KeptSprite& sprite = keptLocked(id);
    if (action == "update_png") {
      sprite.png = request.body;
      sprite.gameId = queryValue(request.target, "asset_image[game_id]");
    } else if (auto records = platform::net::URLVariables(request.body).get("asset_image")) {
      sprite.records = std::move(records);
    }
    return "{\"version\":" + std::to_string(++sprite.version) + "}";
  }

  // Digits that make an id (at most nine, so they fit); the empty text only where `orEmpty`.
  static bool wholeNumber(const std::string& text, bool orEmpty) {
    if (text.empty()) return orEmpty;
    return text.size() <= 9 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  }

  KeptSprite& keptLocked(std::int32_t classId) {
    const auto it = sprites_.find(classId);
    if (it != sprites_.end()) return it->second;
    KeptSprite& sprite = sprites_[classId];
    sprite.version = packagedSpriteVersion(classId);
    return sprite;
  }

  std::int32_t spriteVersionLocked(std::int32_t classId) const {
    const auto it = sprites_.find(classId);
    return it != sprites_.end() ? it->second.version : packagedSpriteVersion(classId);
  }

  // The class record's "sprite_version" in the packaged game records (0 for a class they do not hold), read
  // once from every packaged answer that is a game record.
  std::int32_t packagedSpriteVersion(std::int32_t classId) const {
    if (!packagedVersions_) {
      packagedVersions_.emplace();
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(gameDir_) / "assets", error)) {
        if (entry.path().extension() != ".json") continue;
        const auto text = packaged(entry.path().filename().string());
        const auto record = text ? platform::dynamic::Json::parse(*text) : std::nullopt;
        const platform::Dynamic classes = record ? record->field("game").field("entity_classes") : platform::Dynamic();
        for (std::size_t i = 0; i < classes.length(); ++i)
          packagedVersions_->emplace(classes.at(i).field("id").asInt(), classes.at(i).field("sprite_version").asInt());
      }
    }
    const auto it = packagedVersions_->find(classId);
    return it == packagedVersions_->end() ? 0 : it->second;
  }

  static bool isGameRecord(const Request& request) {
    return request.path.rfind(std::string(SERVICES_PATH) + "/game/fetch/", 0) == 0;
  }

  // A game record names each class's sprite version as this server counts it since.
  std::string withKeptVersions(std::string body) const {
    std::lock_guard lock(mutex_);
    if (sprites_.empty()) return body;
    const auto record = platform::dynamic::Json::parse(body);
    const platform::Dynamic classes = record ? record->field("game").field("entity_classes") : platform::Dynamic();
    bool changed = false;
    for (std::size_t i = 0; i < classes.length(); ++i) {
      const auto it = sprites_.find(classes.at(i).field("id").asInt());
      if (it == sprites_.end()) continue;
      classes.at(i).setField("sprite_version", platform::Dynamic(it->second.version));
      changed = true;
    }
    return changed ? platform::dynamic::Json::stringify(*record) : body;
  }

  // The kept picture of a class at its picture's URL (.../game_<game>/img_asset_<class>.png); none for any other
  // path, or a class whose picture this server was not sent.
  std::optional<std::string> keptClassPicture(const std::string& path) const {
    static constexpr std::string_view kName = "/img_asset_", kGame = "/game_";
    const std::size_t name = path.rfind(kName);
    if (name == std::string::npos || !path.ends_with(".png")) return std::nullopt;
    const std::string classText = path.substr(name + kName.size(), path.size() - 4 - name - kName.size());
    const std::size_t game = path.rfind(kGame, name);
    if (game == std::string::npos || !wholeNumber(classText, false)) return std::nullopt;
    const std::string gameText = path.substr(game + kGame.size(), name - game - kGame.size());
    std::lock_guard lock(mutex_);
    const auto it = sprites_.find(std::stoi(classText));
    if (it == sprites_.end() || !it->second.png) return std::nullopt;
    if (it->second.gameId && *it->second.gameId != gameText) return std::nullopt;
    return it->second.png;
  }

  // The URL as a guest's request names it: a signed-in session's token is "null" in the packaged answers'
  // names, so a signed-in editor is answered as the game's packaged client is.
  static std::string asGuest(const std::string& url) {
    const std::string key = "auth_token=";
    const std::size_t at = url.find(key);
    if (at == std::string::npos || (at > 0 && url[at - 1] != '?' && url[at - 1] != '&')) return url;
    const std::size_t end = std::min(url.find('&', at), url.size());
    return url.substr(0, at + key.size()) + "null" + url.substr(end);
  }

  // The status the request fails with as asked; 0 when it is answered.
  int takeFailing(const Request& request) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(failing_.begin(), failing_.end(), [&request](const auto& failing) {
      return request.path == failing.first || request.path.rfind(failing.first + "/", 0) == 0;
    });
    if (it == failing_.end()) return 0;
    const int status = it->second;
    failing_.erase(it);
    return status;
  }

  // The URL the image loader was given: the path without the stamp or version it adds.
  static std::string imageUrl(const std::string& target) {
    for (const char* suffix : {"?stamp=", "?v="}) {
      const std::size_t at = target.rfind(suffix);
      if (at != std::string::npos) return target.substr(0, at);
    }
    return target;
  }

  static constexpr const char* kAudioPath = "/audio/";

  bool soundRequest(const Request& request) {
    std::lock_guard lock(mutex_);
    return soundStandIn_ && request.path.rfind(kAudioPath, 0) == 0;
  }

  std::optional<std::string> packagedSound(const std::string& path) const {
    const std::string base = configValue("audioAssetURL").value_or("null");
    const auto named = [this, &base](const std::string& p) {
      return packaged(platform::system::md5Hex(base + p) + ".mp3.ogg");
    };
    if (auto own = named(path)) return own;
    std::lock_guard lock(mutex_);
    return named(*soundStandIn_);
  }

  std::optional<std::string> packaged(const std::string& name) const {
    std::ifstream in(std::filesystem::path(gameDir_) / "assets" / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::optional<std::string> configValue(const std::string& key) const {
    const std::optional<std::string> text = packaged("config/config.txt");
    if (!text) return std::nullopt;
    const std::string open = "<" + key + ">", close = "</" + key + ">";
    const std::size_t start = text->find(open);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = text->find(close, start);
    if (end == std::string::npos) return std::nullopt;
    return text->substr(start + open.size(), end - start - open.size());
  }

  void log(const Request& request, const std::optional<std::string>& url, int status) {
    if (logDir_.empty()) return;
    std::lock_guard lock(mutex_);
    const std::string shown = platform::net::redactUrl(url ? *url : request.target);
    std::ofstream(requestsLog(), std::ios::app) << request.method << " " << shown << " " << status << "\n";
    if (request.method != "POST") return;
    std::ofstream saves(savesLog(), std::ios::app);
    saves << "POST " << shown << "\n";
    if (request.header("content-type") == "application/octet-stream")
      saves << "[" << request.body.size() << " bytes]\n\n";
    else
      saves << platform::net::redactText(request.body) << "\n\n";
  }

  std::string gameDir_, logDir_, gameServices_, gameAssets_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::function<std::string(const Request&)>> responders_;
  std::vector<std::pair<std::string, int>> failing_;  // controller/action path, status
  std::optional<std::string> soundStandIn_;
  std::map<std::int32_t, KeptSprite> sprites_;
  mutable std::optional<std::map<std::int32_t, std::int32_t>> packagedVersions_;
  int notFound_ = 0;
  TestServer server_;  // last: stops before the rest goes
};

}  // namespace nettest
