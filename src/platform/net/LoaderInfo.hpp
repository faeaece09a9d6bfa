#pragma once
#include <memory>
#include <string>

#include "platform/events/EventDispatcher.hpp"

namespace platform::display {
class DisplayObject;
}

namespace platform::net {

class Loader;

// What a Loader has loaded, and the object its load events come from: "open", "progress",
// "httpStatus", then "init" and "complete" once the picture is in, or "ioError" / "securityError";
// "unload" when the loaded picture is taken away.
class LoaderInfo : public events::EventDispatcher {
 public:
  LoaderInfo() = default;

  // The loader this belongs to (none once it is gone).
  std::shared_ptr<Loader> get_loader() const;
  // The loaded picture, a display::Bitmap; none before "complete".
  const std::shared_ptr<display::DisplayObject>& get_content() const { return content_; }
  const std::string& get_url() const { return url_; }
  // "image/png" or "image/jpeg" once loaded.
  const std::string& get_contentType() const { return contentType_; }
  double get_bytesLoaded() const { return bytesLoaded_; }
  double get_bytesTotal() const { return bytesTotal_; }
  int get_width() const { return width_; }
  int get_height() const { return height_; }

 private:
  friend class Loader;
  std::weak_ptr<events::EventDispatcher> loader_;
  std::shared_ptr<display::DisplayObject> content_;
  std::string url_;
  std::string contentType_;
  double bytesLoaded_ = 0;
  double bytesTotal_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform::net
