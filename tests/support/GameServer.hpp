#pragma once
// A packaged game's web services on 127.0.0.1, for the editor launcher and its test. A packaged answer file is
// named after the URL the client builds with the game's own services base (assets/ + MD5 + ".json"), and a
// packaged picture after the URL the image loader is given (assets/ + MD5 + ".png"; a picture loaded at its full
// URL is named after that URL on the game's asset base), and a packaged font definition
// after its URL on the game's asset base (assets/ + MD5 + ".xml"); so the server rebuilds those URLs from what
// it receives, with its own base replaced by the game's, and serves the file. Every
// request is recorded; what the editor posts goes to a log in the run folder; a request it has no answer
// for gets 404.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Redact.hpp"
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

  // The next request to controller/action fails with status 500 and no answer, whatever it asks; later ones
  // are answered as before. For the editor's roads after a failed request.
  void failNext(const std::string& controllerAction) {
    std::lock_guard lock(mutex_);
    failing_.push_back(std::string(SERVICES_PATH) + "/" + controllerAction);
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
  std::string savesLog() const { return logDir_.empty() ? std::string() : logDir_ + "/saves.log"; }
  std::string requestsLog() const { return logDir_.empty() ? std::string() : logDir_ + "/requests.log"; }

 private:
  Response serve(const Request& request) {
    const std::optional<std::string> url = gameUrl(request);
    if (url && takeFailing(request)) {
      log(request, url, 500);
      return Response{500, "failing as asked", {}, false};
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
      if (!body) body = packaged(platform::system::md5Hex(asGuest(*url)) + ".json");
    } else if (soundRequest(request)) {
      body = packagedSound(request.path.substr(std::string(kAudioPath).size()));
      type = "audio/ogg";
    } else if (request.path.ends_with(".xml")) {
      body = packaged(platform::system::md5Hex(gameAssets_ + request.path) + ".xml");
      type = "text/xml";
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

  // The URL as a guest's request names it: a signed-in session's token is "null" in the packaged answers'
  // names, so a signed-in editor is answered as the game's packaged client is.
  static std::string asGuest(const std::string& url) {
    const std::string key = "auth_token=";
    const std::size_t at = url.find(key);
    if (at == std::string::npos || (at > 0 && url[at - 1] != '?' && url[at - 1] != '&')) return url;
    const std::size_t end = std::min(url.find('&', at), url.size());
    return url.substr(0, at + key.size()) + "null" + url.substr(end);
  }

  bool takeFailing(const Request& request) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(failing_.begin(), failing_.end(), [&request](const std::string& path) {
      return request.path == path || request.path.rfind(path + "/", 0) == 0;
    });
    if (it == failing_.end()) return false;
    failing_.erase(it);
    return true;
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
  std::vector<std::string> failing_;
  std::optional<std::string> soundStandIn_;
  int notFound_ = 0;
  TestServer server_;  // last: stops before the rest goes
};

}  // namespace nettest
