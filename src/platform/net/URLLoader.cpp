#include "platform/net/URLLoader.hpp"

#include "platform/net/HTTPStatusEvent.hpp"
#include "platform/net/HttpEngine.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/ProgressEvent.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/SecurityErrorEvent.hpp"
#include "platform/system/Trace.hpp"

namespace platform::net {

namespace {
// The error numbers the original platform gave these failures; callers may show them.
constexpr int kStreamError = 2032;
constexpr int kSecurityError = 2048;
}  // namespace

URLLoader::URLLoader() = default;

URLLoader::~URLLoader() { detail::cancel(transfer_); }

void URLLoader::load(const URLRequest& request) {
  close();
  data_ = std::monostate{};
  bytesLoaded_ = bytesTotal_ = 0;
  reportedLoaded_ = -1;
  url_ = request.url;

  const std::weak_ptr<EventDispatcher> weak = weak_from_this();
  if (weak.expired()) {
    TRACE("URLLoader not held by a shared_ptr: the load of " + redactUrl(request.url) + " is skipped");
    return;
  }
  auto transfer = std::make_shared<detail::Transfer>();
  transfer_ = transfer;
  // The callbacks hold the loader weakly: a loader dropped meanwhile is simply not told.
  const std::weak_ptr<detail::Transfer> weakTransfer = transfer;
  auto self = [weak]() { return std::static_pointer_cast<URLLoader>(weak.lock()); };
  transfer->onOpen = [self, weakTransfer] {
    if (auto loader = self()) loader->onOpen(weakTransfer.lock());
  };
  transfer->onProgress = [self, weakTransfer](double loaded, double total) {
    if (auto loader = self()) loader->onProgress(weakTransfer.lock(), loaded, total);
  };
  transfer->onDone = [self, weakTransfer](detail::TransferResult& result) {
    if (auto loader = self()) loader->onDone(weakTransfer.lock(), result);
  };

  std::string error;
  if (!detail::buildSpec(request, transfer->spec, error)) {
    detail::failLater(transfer, error);  // traced when it is reported
    return;
  }
  detail::start(transfer);
}

void URLLoader::close() {
  if (!transfer_) return;
  detail::cancel(transfer_);
  transfer_.reset();
}

void URLLoader::onOpen(const std::shared_ptr<detail::Transfer>& transfer) {
  if (!transfer || !current(transfer.get())) return;
  dispatchEvent(std::make_shared<events::Event>(events::Event::OPEN));
}

void URLLoader::onProgress(const std::shared_ptr<detail::Transfer>& transfer, double loaded, double total) {
  if (!transfer || !current(transfer.get())) return;
  bytesLoaded_ = loaded;
  bytesTotal_ = total;
  dispatchProgress();
}

void URLLoader::dispatchProgress() {
  if (bytesLoaded_ == reportedLoaded_) return;
  reportedLoaded_ = bytesLoaded_;
  dispatchEvent(std::make_shared<ProgressEvent>(ProgressEvent::PROGRESS, false, false, bytesLoaded_, bytesTotal_));
}

void URLLoader::onDone(const std::shared_ptr<detail::Transfer>& transfer, detail::TransferResult& result) {
  if (!transfer || !current(transfer.get())) return;
  const detail::Transfer* const self = transfer.get();
  // Keep this loader alive while its listeners run.
  const auto keep = shared_from_this();

  const bool withBody = result.outcome == detail::Outcome::Ok || result.outcome == detail::Outcome::HttpError;
  if (withBody) {
    bytesLoaded_ = static_cast<double>(result.body.size());
    if (bytesTotal_ < bytesLoaded_) bytesTotal_ = bytesLoaded_;
    switch (dataFormat_) {
      case URLLoaderDataFormat::BINARY:
        data_ = std::move(result.body);
        break;
      case URLLoaderDataFormat::VARIABLES:
        data_ = URLVariables(system::toString(result.body));
        break;
      case URLLoaderDataFormat::TEXT:
        data_ = system::toString(result.body);
        break;
    }
    if (bytesLoaded_ > 0) dispatchProgress();
    if (!current(self)) return;
  }
  if (result.status > 0 || withBody) {
    auto status = std::make_shared<HTTPStatusEvent>(HTTPStatusEvent::HTTP_STATUS, false, false, result.status);
    status->set_responseURL(result.responseUrl);
    status->set_redirected(result.redirected);
    dispatchEvent(status);
    if (!current(self)) return;
  }
  // Idle before the last event, so that its listeners may start another load.
  transfer_.reset();
  switch (result.outcome) {
    case detail::Outcome::Ok:
      dispatchEvent(std::make_shared<events::Event>(events::Event::COMPLETE));
      break;
    case detail::Outcome::HttpError:
    case detail::Outcome::IoError: {
      TRACE("URLLoader: " + redactUrl(url_) + " failed: " + result.error);
      const std::string text = "Error #2032: Stream Error. URL: " + redactUrl(url_) + " (" + result.error + ")";
      dispatchEvent(std::make_shared<IOErrorEvent>(IOErrorEvent::IO_ERROR, false, false, text, kStreamError));
      break;
    }
    case detail::Outcome::SecurityError: {
      TRACE("URLLoader: " + redactUrl(url_) + " refused for security: " + result.error);
      const std::string text =
          "Error #2048: Security sandbox violation. URL: " + redactUrl(url_) + " (" + result.error + ")";
      dispatchEvent(
          std::make_shared<SecurityErrorEvent>(SecurityErrorEvent::SECURITY_ERROR, false, false, text, kSecurityError));
      break;
    }
  }
}

}  // namespace platform::net
