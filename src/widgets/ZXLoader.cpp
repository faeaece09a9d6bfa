/*
 * Loading goes straight to the base loader; the URL, tag and cache flag are stored without
 * affecting it.
 */
#include "widgets/ZXLoader.hpp"

namespace util {

ZXLoader::ZXLoader(std::string url_, std::string tag_, bool cache_)
    : url(std::move(url_)), tag(std::move(tag_)), cache(cache_) {}

void ZXLoader::load(const platform::net::URLRequest& request, const platform::net::LoaderContextPtr& context) {
  platform::net::Loader::load(request, context);
}

}  // namespace util
