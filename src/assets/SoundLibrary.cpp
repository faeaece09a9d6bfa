/*
 * Resolves a sound key to a packaged file and keeps one shared ZemSound per key. A get goes
 * through pathTo for the URL and packagedId for the file's id, then loads a sound effect at once
 * or music through a future. Previews take a separate path: they stream the URL itself and never
 * touch the cache. The base paths are static and filled by init, so init must run before keys
 * other than full URLs can resolve. The sound list arrives later, through loadHandler.
 */
#include "assets/SoundLibrary.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "assets/ZemSound.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/events/Listener.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/media/SoundFuture.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"

namespace assets {

using platform::events::Event;
using platform::events::Listener;
using platform::net::IOErrorEvent;

// Unset until init runs; orNull turns an unset path into the text "null" inside a URL, so such a
// URL finds no file instead of crashing.
std::optional<std::string> SoundLibrary::assetPath;
std::optional<std::string> SoundLibrary::audioAssetPath;
std::optional<std::string> SoundLibrary::audioUploadAssetPath;

namespace {
// The paths belong to the class and outlive each library object, so the destructor leaves them
// alone and a registered reset clears them.
const platform::system::ResetRegistration resetOfSoundLibrary{"assets::SoundLibrary", &SoundLibrary::resetStatics};
}  // namespace

namespace {
// A missing text joins as "null", as the run-time's texts do.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : std::string("null"); }
}  // namespace

SoundLibrary::SoundLibrary() = default;

SoundLibrary::~SoundLibrary() {
  // The preview sound and the list clients may outlive us: take our listeners off them.
  detachPreview();
  // Each removal builds a new Listener, so it must name the same object and method as the one
  // added in init.
  for (const auto& client : listClients_) {
    client->removeEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &SoundLibrary::loadHandler));
    client->removeEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, &SoundLibrary::loadHandler));
  }
}

void SoundLibrary::resetStatics() {
  assetPath.reset();
  audioAssetPath.reset();
  audioUploadAssetPath.reset();
}

// A filled list makes a later call return before it touches the paths. While the list is still
// empty, another call sends another request, which is why the waiting clients are kept in a
// vector.
void SoundLibrary::init() {
  if (!available.empty()) return;
  if (RunState::playOnly) {
    TRACE("Skip sound list loading, no editor available");
  } else {
    TRACE("load sound assets");
    // The client answered last can go now: the dispatch that was running when loadHandler stored
    // it has ended.
    answered_ = nullptr;
    auto client = std::make_shared<server::RESTClient>("asset_sound");
    // Stored before invoke, so that a reply arriving inside invoke finds its client in the list.
    listClients_.push_back(client);
    // Failure shares the success handler: a failed reply releases its client in the same way.
    client->addEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &SoundLibrary::loadHandler));
    client->addEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, &SoundLibrary::loadHandler));
    client->invoke("list");
  }
  const auto base = util::Config::getKey(util::Config::ASSETS);
  // A base of "base" gives "base/assets/sound/", and a missing one gives "null/assets/sound/". The
  // two audio paths below are kept as configured, and pathTo joins them.
  assetPath = orNull(base) + "/assets/sound/";
  audioAssetPath = util::Config::getKey(util::Config::ASSETS_AUDIO);
  audioUploadAssetPath = util::Config::getKey(util::Config::ASSETS_AUDIO_UPLOAD);
}

void SoundLibrary::loadHandler(server::RESTClientEvent& event) {
  TRACE("sound assets loaded");
  // An answered client goes, or each reload of a game would keep one more. It is held until the next
  // request: its own dispatch is still running.
  if (const auto client = event.targetAs<server::RESTClient>()) {
    client->removeEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &SoundLibrary::loadHandler));
    client->removeEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, &SoundLibrary::loadHandler));
    if (const auto it = std::find(listClients_.begin(), listClients_.end(), client); it != listClients_.end()) {
      // Moved out before the erase, so the vector drops only an empty pointer and the client lives
      // on in answered_.
      answered_ = std::move(*it);
      listClients_.erase(it);
    }
  }
  // A response that is not a list adds nothing, so available stays empty and a later init may ask
  // again.
  if (const auto list = event.response.asList())
    for (const auto& item : *list) available.push_back(item.toText());
}

// S3 and Legacy join base and key directly, while Upload puts a "/" between them. With an upload
// base of "up", the key "42u/boing.mp3" becomes "up/42u/boing.mp3". An Unknown type falls out of
// the switch and returns the bare key.
std::string SoundLibrary::pathTo(const std::string& key, SoundType type) {
  switch (type) {
    case SoundType::URL: return key;
    case SoundType::S3: return orNull(audioAssetPath) + key;
    case SoundType::Legacy: return orNull(assetPath) + key;
    case SoundType::Upload: return orNull(audioUploadAssetPath) + "/" + key;
    case SoundType::Unknown: break;
  }
  TRACE("ERROR! cannot find path to unknown sound type");
  return key;
}

// The hash covers the exact URL text, so one differing character, such as a doubled slash, names
// another file. Both suffixes are part of the id.
std::string SoundLibrary::packagedId(const std::string& url) {
  return "assets/" + platform::system::md5Hex(url) + ".mp3" + ".ogg";
}

// The cache looks at the key alone: isMusic and type count only on the first request for a key. A
// sound that failed stays cached too, so it is not tried again until unloadAll.
std::shared_ptr<ZemSound> SoundLibrary::get(const std::string& key, bool isMusic, SoundType type) {
  TRACE("fetching sound:" + key + " isMusic:" + (isMusic ? "true" : "false") + " soundType:" + soundTypeName(type));
  if (auto it = sounds.find(key); it != sounds.end()) return it->second;
  auto sound = std::make_shared<ZemSound>();
  sounds[key] = sound;
  if (loadFromAppPackage(key, sound, isMusic, type)) return sound;
  TRACE("ERROR - native target missing sound asset:" + key);
  // Covers the early returns of loadFromAppPackage, which leave the state untouched when the run
  // is not bundled or the file is absent.
  sound->state = SoundState::Failed;
  return sound;
}

// True means found and, for music, only that loading has begun: the result comes later through the
// state of the sound. False means no packaged sound could be used.
bool SoundLibrary::loadFromAppPackage(const std::string& key, const std::shared_ptr<ZemSound>& sound, bool isMusic,
                                      SoundType type) {
  if (!RunState::bundled || !sound) return false;
  std::string url;
  // A key holding "http" anywhere counts as a full URL, and its type is then ignored.
  if (key.find("http") == std::string::npos) {
    url = pathTo(key, type);
    TRACE("add full path to sound hash:" + url);
  } else {
    url = key;
    TRACE("use sound hash key as is:" + key);
  }
  const std::string id = packagedId(url);
  const std::string hash = id.substr(std::string("assets/").size());
  TRACE("check cache :" + hash + " for url:" + key);
  if (!platform::assets::Assets::exists(id, platform::assets::AssetType::SOUND)) {
    TRACE("SOUND ASSET CACHE MISS:" + hash);
    return false;
  }
  TRACE("SOUND ASSET CACHE HIT:" + hash);
  try {
    if (isMusic) {
      TRACE("music loading from disk.");
      // Set before loadMusic, so a future that completes at once is not put back to Loading
      // afterwards.
      sound->state = SoundState::Loading;
      // The callbacks hold the sound weakly: a load still running does not keep alive a sound that
      // the cache and its users have dropped.
      std::weak_ptr<ZemSound> weak = sound;
      platform::assets::Assets::loadMusic(id)
          ->onComplete([weak](const std::shared_ptr<platform::media::Sound>& loaded) {
            TRACE("Music future complete.");
            if (auto s = weak.lock()) {
              // The media object must be in place before onLoad runs.
              s->sound = loaded;
              s->onLoad();
            }
          })
          ->onError([weak](const std::string&) {
            TRACE("Sound future failed.");
            if (auto s = weak.lock()) s->loadFailed();
          });
    } else {
      TRACE("sound loading from disk.");
      auto loaded = platform::assets::Assets::getSound(id);
      // Our asset library answers none where the original raised an error.
      if (!loaded) throw std::runtime_error("undecodable sound");
      sound->sound = loaded;
      sound->state = SoundState::Ready;
    }
  } catch (const std::exception&) {
    TRACE("unable to load sound file:" + key);
    sound->state = SoundState::Failed;
    return false;
  }
  TRACE("sound loaded from disk:" + (sound->sound ? sound->sound->toString() : std::string("null")));
  return true;
}

void SoundLibrary::preview(const std::string& key, SoundType type, std::int32_t /*volume*/) {
  const std::string url = pathTo(key, type);
  TRACE("Preview sound: " + url);
  // Takes the listeners off the earlier sound, so its late completion cannot start playing over
  // this one.
  stopPreview();
  previewSound = std::make_shared<platform::media::Sound>();
  previewSound->load(url);
  previewSound->addEventListener(Event::COMPLETE, Listener::method(this, &SoundLibrary::previewLoaded));
  previewSound->addEventListener(IOErrorEvent::IO_ERROR, Listener::method(this, &SoundLibrary::previewFailed));
}

void SoundLibrary::previewLoaded(Event&) {
  TRACE("Preview load complete, playing");
  if (!previewSound) {
    TRACE("Error - unable to preview null sound");
    return;
  }
  if (previewChannel) {
    TRACE("previous sound playing, stop it.");
    previewChannel->stop();
  }
  previewChannel = previewSound->play(0, 0, nullptr);
  // Detaching after play makes a further COMPLETE from this sound start nothing. previewSound
  // itself stays set until stopPreview.
  detachPreview();
  TRACE(std::string("preview result: ") + (previewChannel ? "success" : "failed"));
}

void SoundLibrary::previewFailed(IOErrorEvent& event) { TRACE("Unable to preview file:" + event.get_text()); }

void SoundLibrary::detachPreview() {
  if (!previewSound) return;
  previewSound->removeEventListener(Event::COMPLETE, Listener::method(this, &SoundLibrary::previewLoaded));
  previewSound->removeEventListener(IOErrorEvent::IO_ERROR, Listener::method(this, &SoundLibrary::previewFailed));
}

// The listeners come off before the pointer is reset, since detachPreview works through
// previewSound. Sound and channel are tested separately because a sound still loading has no
// channel yet.
void SoundLibrary::stopPreview() {
  if (previewSound) {
    detachPreview();
    previewSound.reset();
  }
  if (previewChannel) {
    previewChannel->stop();
    previewChannel.reset();
  }
}

void SoundLibrary::previewVolume(std::int32_t /*volume*/) {}

// Users who still hold a sound keep the stopped object; the next get of its key builds a new one.
void SoundLibrary::unloadAll() {
  for (const auto& [key, sound] : sounds)
    if (sound) sound->stop();
  sounds = {};
}

}  // namespace assets
