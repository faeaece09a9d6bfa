#pragma once
// The request object of one image queued in an AssetLoader: a platform loader that also remembers
// the URL, tag and cache flag it was made for, so its events can be told apart.
#include <memory>
#include <string>

#include "platform/net/Loader.hpp"

namespace util {

class ZXLoader : public platform::net::Loader {
 public:
  ZXLoader(std::string url, std::string tag, bool cache);

  void load(const platform::net::URLRequest& request,
            const platform::net::LoaderContextPtr& context = nullptr) override;

  std::string url;  // as passed to enqueue, without base URL or stamp
  std::string tag;
  bool cache;
};

using ZXLoaderPtr = std::shared_ptr<ZXLoader>;

}  // namespace util
