#include "platform/net/Loader.hpp"

#include <cstring>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/net/HTTPStatusEvent.hpp"
#include "platform/net/HttpEngine.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/ProgressEvent.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/SecurityErrorEvent.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/system/Trace.hpp"

namespace platform::net {

namespace {

constexpr int kUnknownType = 2124;

// The picture formats we decode, known by their first bytes (never by a name or a header).
const char* pictureType(const system::Bytes& bytes) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return "image/png";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
  return nullptr;
}

}  // namespace

std::shared_ptr<Loader> LoaderInfo::get_loader() const { return std::static_pointer_cast<Loader>(loader_.lock()); }

Loader::Loader() : info_(std::make_shared<LoaderInfo>()) {}

Loader::~Loader() {
  if (urlLoader_) urlLoader_->close();
}

const std::shared_ptr<LoaderInfo>& Loader::get_contentLoaderInfo() const {
  bindInfo();
  return info_;
}

void Loader::bindInfo() const {
  // Not in the constructor: the object is not yet shared there.
  if (info_->loader_.expired()) info_->loader_ = const_cast<Loader*>(this)->weak_from_this();
}

void Loader::close() {
  ++serial_;
  if (urlLoader_) urlLoader_->close();
}

void Loader::unload() {
  close();
  if (!info_->content_) return;
  removeChild(info_->content_);
  info_->content_.reset();
  info_->contentType_.clear();
  info_->width_ = info_->height_ = 0;
  info_->dispatchEvent(std::make_shared<events::Event>(events::Event::UNLOAD));
}

void Loader::load(const URLRequest& request, const LoaderContextPtr& /*context*/) {
  close();
  bindInfo();
  const std::uint64_t serial = serial_;
  info_->url_ = request.url;
  info_->bytesLoaded_ = info_->bytesTotal_ = 0;
  if (!urlLoader_) urlLoader_ = std::make_shared<URLLoader>();
  urlLoader_->removeAllEventListeners();
  urlLoader_->set_dataFormat(URLLoaderDataFormat::BINARY);

  // The forwarders hold this loader weakly; the URLLoader is ours and dies with us.
  const std::weak_ptr<EventDispatcher> weak = weak_from_this();
  auto forward = [weak, serial](auto&& handle) {
    return events::Listener([weak, serial, handle](events::Event& e) {
      auto self = std::static_pointer_cast<Loader>(weak.lock());
      if (self && self->isCurrent(serial)) handle(*self, e);
    });
  };
  urlLoader_->addEventListener(events::Event::OPEN, forward([](Loader& self, events::Event&) {
                                 self.info_->dispatchEvent(std::make_shared<events::Event>(events::Event::OPEN));
                               }));
  urlLoader_->addEventListener(ProgressEvent::PROGRESS, forward([](Loader& self, events::Event& e) {
                                 const auto& progress = static_cast<ProgressEvent&>(e);
                                 self.info_->bytesLoaded_ = progress.get_bytesLoaded();
                                 self.info_->bytesTotal_ = progress.get_bytesTotal();
                                 self.info_->dispatchEvent(progress.clone());
                               }));
  urlLoader_->addEventListener(HTTPStatusEvent::HTTP_STATUS,
                               forward([](Loader& self, events::Event& e) { self.info_->dispatchEvent(e.clone()); }));
  urlLoader_->addEventListener(events::Event::COMPLETE, forward([serial](Loader& self, events::Event&) {
                                 self.finish(serial, urlDataBytes(self.urlLoader_->get_data()));
                               }));
  urlLoader_->addEventListener(IOErrorEvent::IO_ERROR,
                               forward([](Loader& self, events::Event& e) { self.info_->dispatchEvent(e.clone()); }));
  urlLoader_->addEventListener(SecurityErrorEvent::SECURITY_ERROR,
                               forward([](Loader& self, events::Event& e) { self.info_->dispatchEvent(e.clone()); }));
  urlLoader_->load(request);
}

void Loader::loadBytes(const system::Bytes& bytes, const LoaderContextPtr& /*context*/) {
  close();
  bindInfo();
  const std::uint64_t serial = serial_;
  info_->url_.clear();
  info_->bytesLoaded_ = info_->bytesTotal_ = static_cast<double>(bytes.size());
  // Reported from pump(), like a transfer, so listeners added after this call still hear it.
  const std::weak_ptr<EventDispatcher> weak = weak_from_this();
  detail::post([weak, serial, bytes] {
    if (auto self = std::static_pointer_cast<Loader>(weak.lock()); self && self->isCurrent(serial))
      self->finish(serial, bytes);
  });
}

void Loader::fail(std::uint64_t serial, const std::string& text) {
  if (!isCurrent(serial)) return;
  TRACE("Loader: " + (info_->url_.empty() ? std::string("bytes") : redactUrl(info_->url_)) + ": " + text);
  info_->dispatchEvent(std::make_shared<IOErrorEvent>(IOErrorEvent::IO_ERROR, false, false, text, kUnknownType));
}

void Loader::finish(std::uint64_t serial, const system::Bytes& bytes) {
  const char* type = pictureType(bytes);
  if (!type) {
    fail(serial, "Error #2124: Loaded file is an unknown type.");
    return;
  }
  auto picture = display::BitmapData::fromBytes(bytes);
  if (!picture) {
    fail(serial, std::string("Error #2124: Loaded file is damaged (") + type + ").");
    return;
  }
  if (!isCurrent(serial)) return;
  const auto keep = shared_from_this();
  if (info_->content_) removeChild(info_->content_);
  auto bitmap = std::make_shared<display::Bitmap>(picture);
  info_->content_ = bitmap;
  info_->contentType_ = type;
  info_->width_ = picture->get_width();
  info_->height_ = picture->get_height();
  info_->bytesLoaded_ = info_->bytesTotal_ = static_cast<double>(bytes.size());
  addChild(bitmap);
  info_->dispatchEvent(std::make_shared<events::Event>(events::Event::INIT));
  if (isCurrent(serial)) info_->dispatchEvent(std::make_shared<events::Event>(events::Event::COMPLETE));
}

}  // namespace platform::net
