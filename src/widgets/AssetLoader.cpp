#include "widgets/AssetLoader.hpp"

#include <algorithm>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/LoaderInfo.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/SecurityErrorEvent.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/ZXLoader.hpp"

namespace util {

using platform::events::Event;
using platform::events::Listener;

std::map<std::string, AssetLoader::BitmapPtr> AssetLoader::cachedAssets;
std::map<std::string, bool> AssetLoader::cachedUrls;
std::map<std::string, bool> AssetLoader::failures;
std::map<std::string, std::vector<std::weak_ptr<AssetLoader>>> AssetLoader::waitingLoaders;
platform::net::LoaderContextPtr AssetLoader::loaderContext;
std::vector<std::shared_ptr<ZXLoader>> AssetLoader::adopted_;
std::vector<std::uint32_t> AssetLoader::alertTimeouts_;

namespace {
const platform::system::ResetRegistration resetOfAssetLoader{"util::AssetLoader", &AssetLoader::resetStatics};
}  // namespace

namespace {

// Set once the static maps above are being torn down at exit: a loader destroyed after that leaves
// them alone. Declared after them, so it goes first.
constinit bool staticsGone = false;
struct StaticsSentinel {
  ~StaticsSentinel() { staticsGone = true; }
} sentinel;

constexpr double kAlertDelayMs = 5000;


// The loader that issued a load event (its target is the loader's contentLoaderInfo).
std::shared_ptr<ZXLoader> issuer(const Event& event) {
  auto info = event.targetAs<platform::net::LoaderInfo>();
  return info ? std::dynamic_pointer_cast<ZXLoader>(info->get_loader()) : nullptr;
}

std::string describe(const Event& event) {
  if (auto* e = dynamic_cast<const platform::net::IOErrorEvent*>(&event)) return e->toString();
  if (auto* e = dynamic_cast<const platform::net::SecurityErrorEvent*>(&event)) return e->toString();
  if (auto* e = dynamic_cast<const platform::net::ErrorEvent*>(&event)) return e->toString();
  return "[Event type=\"" + event.get_type() + "\"]";
}

// The picture a finished request brought; a broken one becomes the placeholder.
AssetLoader::BitmapPtr pictureOf(const ZXLoader& request) {
  if (auto bitmap = std::dynamic_pointer_cast<platform::display::Bitmap>(request.get_content())) {
    if (auto picture = bitmap->get_bitmapData()) return picture;
  }
  TRACE("broken image: " + platform::net::redactUrl(request.url));
  return AssetLoader::placeholder();
}

}  // namespace

void AssetLoader::resetStatics() {
  cachedAssets.clear();
  cachedUrls.clear();
  failures.clear();
  waitingLoaders.clear();
  loaderContext.reset();
  adopted_.clear();
  cancelAlerts();
}

void AssetLoader::cancelAlerts() {
  for (const std::uint32_t id : alertTimeouts_) platform::app::clearTimeout(id);
  alertTimeouts_.clear();
}

AssetLoader::AssetLoader(std::optional<std::string> baseURL_, bool addUrlStamp_) {
  if (!loaderContext) loaderContext = std::make_shared<platform::net::LoaderContext>(true);
  _pendingNotifications = 0;
  local = false;
  baseURL = baseURL_ ? std::move(baseURL_) : Config::getKey(Config::ASSETS);
  addUrlStamp = addUrlStamp_;
  assetVersion = 0;
  queue.emplace();
  loaded.emplace();
}

AssetLoader::~AssetLoader() {
  // The platform ends the loads of a dropped loader, but a cache-flagged fetch is shared: the loaders
  // waiting for its URL, and every later one that asks for it, rely on it finishing.
  if (staticsGone) return;
  for (const auto& request : inFlight_) {
    if (!request->cache) continue;
    listen(request, false);
    adopt(request);
  }
  if (!queue) return;
  for (const auto& request : *queue) {
    if (!awaited(*request)) continue;
    listen(request, false);
    fetch(*request);
    adopt(request);
  }
}

bool AssetLoader::awaited(const ZXLoader& request) {
  if (!request.cache || cachedUrls.count(request.url)) return false;
  const auto it = waitingLoaders.find(request.url);
  if (it == waitingLoaders.end()) return false;
  const bool anyone = std::any_of(it->second.begin(), it->second.end(), [](const auto& w) { return !w.expired(); });
  // Nobody waits: later loaders fetch the URL themselves.
  if (!anyone) waitingLoaders.erase(it);
  return anyone;
}

void AssetLoader::adopt(const std::shared_ptr<ZXLoader>& request) {
  hook(*request, Listener([](Event& e) { onAdoptedLoad(e); }), Listener([](Event& e) { onAdoptedFail(e); }), true);
  adopted_.push_back(request);
}

void AssetLoader::onAdoptedLoad(Event& event) {
  const auto request = issuer(event);
  if (!request) return;
  std::erase(adopted_, request);
  cachedUrls[request->url] = true;
  cachedAssets[request->tag] = pictureOf(*request);
  releaseWaiters(request->url, false);
}

void AssetLoader::onAdoptedFail(Event& event) {
  TRACE("failed to load asset:" + describe(event));
  const auto request = issuer(event);
  if (!request) return;
  std::erase(adopted_, request);
  // No loader is left to retry it.
  failures[request->tag] = true;
  releaseWaiters(request->url, true);
}

std::string AssetLoader::packagedId(const std::string& url) {
  return "assets/" + platform::system::md5Hex(url) + ".png";
}

AssetLoader::BitmapPtr AssetLoader::placeholder() {
  return std::make_shared<platform::display::BitmapData>(32, 32, false, 0xFF0000);
}

void AssetLoader::listen(const std::shared_ptr<ZXLoader>& request, bool add) {
  hook(*request, Listener::method(this, static_cast<void (AssetLoader::*)(Event&)>(&AssetLoader::onAssetLoad)),
       Listener::method(this, &AssetLoader::onAssetFail), add);
}

void AssetLoader::hook(const ZXLoader& request, const Listener& done, const Listener& fail, bool add) {
  const auto& info = request.get_contentLoaderInfo();
  if (add) {
    info->addEventListener(Event::COMPLETE, done);
    info->addEventListener(platform::net::IOErrorEvent::IO_ERROR, fail);
    info->addEventListener(platform::net::SecurityErrorEvent::SECURITY_ERROR, fail);
  } else {
    info->removeEventListener(Event::COMPLETE, done);
    info->removeEventListener(platform::net::IOErrorEvent::IO_ERROR, fail);
    info->removeEventListener(platform::net::SecurityErrorEvent::SECURITY_ERROR, fail);
  }
}

void AssetLoader::enqueue(const std::optional<std::string>& url_, const std::optional<std::string>& tag_, bool cache,
                          bool retry) {
  complete = false;
  if (!url_) return;
  // A retry passes the request's URL, which already has the "." of `local`.
  const std::string url = local && !retry ? "." + *url_ : *url_;
  if (cache && cachedUrls.count(url)) return;  // already in cachedAssets

  if (RunState::bundled && !alwaysOnline) {
    const std::string id = packagedId(url);
    if (platform::assets::Assets::exists(id, platform::assets::AssetType::IMAGE)) {
      auto picture = platform::assets::Assets::getBitmapData(id);
      if (!picture) {
        // Listed but not a picture we can read: the stand-in, rather than a request that cannot help.
        TRACE("broken packaged image: " + id);
        picture = placeholder();
      }
      if (loaded) (*loaded)[tag_.value_or(url)] = picture;
      return;
    }
  }

  if (!retry && cache) {
    const auto waiting = waitingLoaders.find(url);
    // A loader not held by a shared_ptr cannot be told later, so it fetches for itself.
    auto self = std::static_pointer_cast<AssetLoader>(weak_from_this().lock());
    if (waiting != waitingLoaders.end() && self) {
      waiting->second.push_back(self);
      set_pendingNotifications(_pendingNotifications + 1);
      return;
    }
  }

  // Cleaned up: nothing is started any more, so nobody may be made to wait for this URL.
  if (!queue) return;
  const std::string tag = tag_.value_or(url);
  auto request = std::make_shared<ZXLoader>(url, tag, cache);
  listen(request, true);
  queue->push_back(request);
  if (!retry && cache) waitingLoaders[url];
}

void AssetLoader::load() {
  complete = false;
  onAssetLoad();
}

void AssetLoader::onAssetLoad(Event& event) {
  const auto request = issuer(event);
  if (!request) {
    TRACE("image load event without its request");
    return;
  }
  listen(request, false);
  std::erase(inFlight_, request);
  --pendingRequests;

  const BitmapPtr picture = pictureOf(*request);
  if (request->cache) {
    cachedUrls[request->url] = true;
    cachedAssets[request->tag] = picture;
    releaseWaiters(request->url, false);
  } else if (loaded) {
    (*loaded)[request->tag] = picture;
  }
  onAssetLoad();
}

void AssetLoader::onAssetLoad() {
  // Holds this loader while a request's start or a completion listener could drop the last owner.
  const auto self = weak_from_this().lock();
  while (queue && !queue->empty()) {
    auto request = queue->front();
    queue->pop_front();
    if (cachedUrls.count(request->url)) continue;
    start(request);
  }
  checkComplete();
}

void AssetLoader::start(const std::shared_ptr<ZXLoader>& request) {
  ++pendingRequests;
  inFlight_.push_back(request);
  fetch(*request);
}

void AssetLoader::fetch(ZXLoader& request) const {
  request.load(platform::net::URLRequest(requestUrl(request)), loaderContext);
}

std::string AssetLoader::requestUrl(const ZXLoader& request) const {
  std::string url = baseURL.value_or("") + request.url;
  if (addUrlStamp) {
    url += "?stamp=" +
           platform::system::num::intToString(static_cast<std::int64_t>(platform::system::Clock::wallTime()));
  } else if (assetVersion > 0) {
    url += "?v=" + platform::system::num::intToString(assetVersion);
  }
  return url;
}

void AssetLoader::checkComplete() {
  if (queue && queue->empty() && pendingRequests < 1 && _pendingNotifications < 1) {
    complete = true;
    dispatchEvent(std::make_shared<Event>(LOAD_COMPLETE));
  }
}

std::int32_t AssetLoader::set_pendingNotifications(std::int32_t value) {
  _pendingNotifications = value;
  checkComplete();
  return value;
}

void AssetLoader::releaseWaiters(const std::string& url, bool failed) {
  const auto it = waitingLoaders.find(url);
  if (it == waitingLoaders.end()) return;
  auto waiters = std::move(it->second);
  waitingLoaders.erase(it);
  // The last registered first.
  for (auto w = waiters.rbegin(); w != waiters.rend(); ++w) {
    auto waiter = w->lock();
    if (!waiter) continue;
    if (failed) waiter->dispatchEvent(std::make_shared<Event>(LOAD_FAIL));
    waiter->set_pendingNotifications(waiter->get_pendingNotifications() - 1);
  }
}

void AssetLoader::onAssetFail(Event& event) {
  const auto request = issuer(event);
  TRACE("failed to load asset:" + describe(event));
  const auto self = weak_from_this().lock();
  dispatchEvent(std::make_shared<Event>(LOAD_FAIL));
  if (!request) return;
  std::erase(inFlight_, request);

  bool retried = false;
  if (!failures.count(request->tag)) {
    TRACE("retry:" + request->tag);
    const std::size_t before = queue ? queue->size() : 0;
    enqueue(request->url, request->tag, request->cache, true);
    failures[request->tag] = true;
    retried = queue && queue->size() > before;
  } else if (!RunState::playOnly && !RunState::embedded && !suppressError) {
    // Both flags are false on this branch; a literal also spares GCC 12 a false -Warray-bounds.
    TRACE("ASSET FAIL - playonly:false embedded:false");
    // Remembered, so that the game it was about can take it along when it goes.
    auto id = std::make_shared<std::uint32_t>(0);
    *id = platform::app::setTimeout(
        [id] {
          std::erase(alertTimeouts_, *id);
          ui::ConnectionAlert::create("Game art did not load correctly");
        },
        kAlertDelayMs);
    alertTimeouts_.push_back(*id);
  }
  // Nobody will fetch the URL again for those who wait on it: tell them now rather than never.
  if (!retried && request->cache) releaseWaiters(request->url, true);

  --pendingRequests;
  onAssetLoad();
}

bool AssetLoader::hasBitmapData(const std::string& tag) const { return loaded && loaded->count(tag) > 0; }

AssetLoader::BitmapPtr AssetLoader::findBitmapData(const std::string& tag) const {
  if (loaded) {
    const auto it = loaded->find(tag);
    if (it != loaded->end()) return it->second;
  }
  const auto it = cachedAssets.find(tag);
  return it != cachedAssets.end() ? it->second : nullptr;
}

AssetLoader::BitmapPtr AssetLoader::getBitmapData(const std::string& tag) const {
  if (auto found = findBitmapData(tag)) return found;
  TRACE("null bitmap found for tag:" + tag);
  return placeholder();
}

void AssetLoader::cleanup() {
  // A queued fetch that other loaders wait for still starts: dropped, it would leave them, and every
  // later loader asking for its URL, waiting for ever.
  if (queue) {
    for (const auto& request : *queue) {
      if (awaited(*request)) start(request);
    }
  }
  queue.reset();
  loaded.reset();
}

}  // namespace util
