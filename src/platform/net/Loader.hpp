#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/net/LoaderContext.hpp"
#include "platform/net/LoaderInfo.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/system/Bytes.hpp"

namespace platform::net {

class URLLoader;

// Loads a picture, PNG or JPEG only, from a URL (through a URLLoader) or from bytes, and shows it as
// its one child, a display::Bitmap. Nothing else is decoded, and nothing loaded is ever run. Every
// load reports through contentLoaderInfo, from net::pump(): "complete" (after "init") with the
// picture in `content`, or "ioError" for a failed transfer, another format or damaged data. A new
// load or close() ends the one in flight without further events; a picture already shown stays
// until the next one replaces it. Keep loaders in shared_ptr (std::make_shared).
class Loader : public display::DisplayObjectContainer {
 public:
  Loader();
  ~Loader() override;

  // The context is accepted and ignored (see LoaderContext).
  virtual void load(const URLRequest& request, const LoaderContextPtr& context = nullptr);
  virtual void loadBytes(const system::Bytes& bytes, const LoaderContextPtr& context = nullptr);
  // Ends a load in flight; nothing more of it is reported.
  void close();
  // Takes the picture away ("unload" on contentLoaderInfo when there was one).
  void unload();

  const std::shared_ptr<display::DisplayObject>& get_content() const { return info_->content_; }
  const std::shared_ptr<LoaderInfo>& get_contentLoaderInfo() const;

 private:
  void bindInfo() const;
  void finish(std::uint64_t serial, const system::Bytes& bytes);
  void fail(std::uint64_t serial, const std::string& text);
  bool isCurrent(std::uint64_t serial) const { return serial == serial_; }

  std::shared_ptr<LoaderInfo> info_;
  std::shared_ptr<URLLoader> urlLoader_;
  std::uint64_t serial_ = 0;  // of the load in flight; a new load or close() moves it on
};

using LoaderPtr = std::shared_ptr<Loader>;

}  // namespace platform::net
