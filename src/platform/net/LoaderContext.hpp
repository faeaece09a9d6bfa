#pragma once
#include <memory>

namespace platform::net {

// Settings of an image load. The loader only decodes pictures, so none of them changes anything
// here; they are kept so that callers can share one context.
struct LoaderContext {
  bool checkPolicyFile = false;
  bool allowCodeImport = false;

  explicit LoaderContext(bool checkPolicy = false) : checkPolicyFile(checkPolicy) {}
};

using LoaderContextPtr = std::shared_ptr<LoaderContext>;

}  // namespace platform::net
