#pragma once
// The game's one cache of sounds: a key and a sound type make a URL, the URL's MD5 names the packaged
// file. Sounds handed out come only from the packaged files; only previews go to the network.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/SoundType.hpp"

namespace platform::events {
class Event;
}
namespace platform::media {
class Sound;
class SoundChannel;
}  // namespace platform::media
namespace platform::net {
class IOErrorEvent;
}
namespace server {
class RESTClient;
class RESTClientEvent;
}  // namespace server

namespace assets {

class ZemSound;

class SoundLibrary : public std::enable_shared_from_this<SoundLibrary> {
 public:
  SoundLibrary();
  ~SoundLibrary();
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  // After a game's data has loaded: asks for the sound list (editor only) and sets the base paths.
  void init();
  void loadHandler(server::RESTClientEvent& event);

  // The cached sound of the key, or a new one read from the packaged files (Failed when there is none).
  std::shared_ptr<ZemSound> get(const std::string& key, bool isMusic, SoundType type);
  bool loadFromAppPackage(const std::string& key, const std::shared_ptr<ZemSound>& sound, bool isMusic, SoundType type);
  // The packaged asset id of a sound URL: "assets/" + MD5(url) + ".mp3" + ".ogg".
  static std::string packagedId(const std::string& url);

  static std::string pathTo(const std::string& key, SoundType type);

  // Loads the key's URL over the network and plays it once when loaded. The volume is not applied.
  void preview(const std::string& key, SoundType type, std::int32_t volume = 100);
  void previewLoaded(platform::events::Event& event);
  void previewFailed(platform::net::IOErrorEvent& event);
  void stopPreview();
  void previewVolume(std::int32_t volume);

  // Sounds keep playing while the game is paused.
  void pause() {}
  void resume() {}

  // Stops every cached sound and empties the cache.
  void unloadAll();

  std::vector<std::string> available;
  std::map<std::string, std::shared_ptr<ZemSound>> sounds;
  std::shared_ptr<platform::media::Sound> previewSound;
  std::shared_ptr<platform::media::SoundChannel> previewChannel;

  static std::optional<std::string> assetPath;
  static std::optional<std::string> audioAssetPath;
  static std::optional<std::string> audioUploadAssetPath;
  // The paths back to none (tests).
  static void resetStatics();

 private:
  void detachPreview();
  // Every sound-list client still waiting, kept alive so that its reply still arrives.
  std::vector<std::shared_ptr<server::RESTClient>> listClients_;
  std::shared_ptr<server::RESTClient> answered_;  // the last one answered
};

}  // namespace assets
