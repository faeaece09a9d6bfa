#pragma once
// Loads a batch of images by URL and hands them out by tag. In a packaged export an image is first
// looked up in the asset library ("assets/" + MD5 of the URL + ".png"); cache-flagged requests share
// process-wide caches so a URL is fetched once; a failed tag is retried once per process. Keep
// loaders in shared_ptr (std::make_shared): waiting for another loader's fetch needs it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"
#include "platform/net/LoaderContext.hpp"

namespace platform::display {
class BitmapData;
}

namespace util {

class ZXLoader;

class AssetLoader : public platform::events::EventDispatcher {
 public:
  using BitmapPtr = std::shared_ptr<platform::display::BitmapData>;

  static constexpr const char* LOAD_COMPLETE = "loadComplete";
  static constexpr const char* LOAD_FAIL = "loadFailure";

  // Images fetched with the cache flag, by the tag of the request that fetched them.
  static std::map<std::string, BitmapPtr> cachedAssets;
  // URLs fetched with the cache flag.
  static std::map<std::string, bool> cachedUrls;
  // Tags whose request has failed once; never cleared.
  static std::map<std::string, bool> failures;
  // For a URL whose cache-flagged fetch is in flight: the loaders waiting for it. Held weakly so a
  // fetch that never ends keeps no loader alive.
  static std::map<std::string, std::vector<std::weak_ptr<AssetLoader>>> waitingLoaders;
  static platform::net::LoaderContextPtr loaderContext;

  // Empties the process-wide state (tests).
  static void resetStatics();

  // No base URL: the configuration's "assetURL" (the configuration must be loaded first).
  explicit AssetLoader(std::optional<std::string> baseURL = std::nullopt, bool addUrlStamp = false);
  ~AssetLoader() override;

  bool complete = false;
  bool alwaysOnline = false;
  std::optional<std::deque<std::shared_ptr<ZXLoader>>> queue;
  std::optional<std::string> baseURL;
  std::optional<std::map<std::string, BitmapPtr>> loaded;
  bool addUrlStamp = false;
  std::int32_t assetVersion = 0;
  std::int32_t pendingRequests = 0;
  bool local = false;
  bool suppressError = false;

  // Queues one image, or satisfies it at once from a cache or the package, or waits for another
  // loader's fetch of the same URL. A missing tag becomes the URL.
  void enqueue(const std::optional<std::string>& url, const std::optional<std::string>& tag = std::nullopt,
               bool cache = false, bool retry = false);
  // Starts every queued request; completes before returning when nothing is left to wait for.
  void load();
  // The image of the tag; never none (a red 32 x 32 placeholder when there is none).
  BitmapPtr getBitmapData(const std::string& tag) const;
  // The image of the tag from this loader or the shared cache; none when neither holds it (no stand-in).
  BitmapPtr findBitmapData(const std::string& tag) const;
  // Whether this loader itself holds an image for the tag (the shared cache is not consulted).
  bool hasBitmapData(const std::string& tag) const;

  std::int32_t get_pendingNotifications() const { return _pendingNotifications; }
  std::int32_t set_pendingNotifications(std::int32_t value);

  void onAssetLoad(platform::events::Event& event);
  // Without an event: starts the queued requests and tests for completion.
  void onAssetLoad();
  void onAssetFail(platform::events::Event& event);
  // Drops the queue and this loader's images; requests in flight go on and still feed the shared
  // cache. A queued cache-flagged fetch that other loaders wait for is started, not dropped.
  void cleanup();

  // Drops the pending "Game art did not load correctly" alerts (the world they were about unloads).
  static void cancelAlerts();
  static std::size_t pendingAlerts() { return alertTimeouts_.size(); }

  // The packaged asset id of a URL.
  static std::string packagedId(const std::string& url);
  // The red 32 x 32 stand-in for a missing image.
  static BitmapPtr placeholder();

 private:
  void checkComplete();
  void listen(const std::shared_ptr<ZXLoader>& request, bool add);
  // Adds or removes the completion and the two failure listeners of a request.
  static void hook(const ZXLoader& request, const platform::events::Listener& done,
                   const platform::events::Listener& fail, bool add);
  // Counts a request as in flight and fetches it.
  void start(const std::shared_ptr<ZXLoader>& request);
  void fetch(ZXLoader& request) const;
  // The request URL: base URL, the URL, then the stamp or version suffix.
  std::string requestUrl(const ZXLoader& request) const;
  // Whether a queued cache-flagged request is a fetch other loaders wait for; drops the URL's
  // waiting list when nobody waits on it any more.
  static bool awaited(const ZXLoader& request);
  // Keeps a cache-flagged fetch of a loader being destroyed going for the shared cache and its waiters.
  static void adopt(const std::shared_ptr<ZXLoader>& request);
  static void onAdoptedLoad(platform::events::Event& event);
  static void onAdoptedFail(platform::events::Event& event);
  // Lets the loaders waiting for a URL go; `failed` tells them the image will not come.
  static void releaseWaiters(const std::string& url, bool failed);

  std::int32_t _pendingNotifications = 0;
  // Requests started and not yet finished: a platform loader needs an owner while it loads. Kept by
  // cleanup, which cancels nothing.
  std::vector<std::shared_ptr<ZXLoader>> inFlight_;
  // Fetches adopted from destroyed loaders, until they finish.
  static std::vector<std::shared_ptr<ZXLoader>> adopted_;
  // The alerts of failed images, not yet shown.
  static std::vector<std::uint32_t> alertTimeouts_;
};

using AssetLoaderPtr = std::shared_ptr<AssetLoader>;

}  // namespace util
