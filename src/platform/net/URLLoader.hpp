#pragma once
#include <memory>
#include <string>

#include "platform/events/EventDispatcher.hpp"
#include "platform/net/URLData.hpp"
#include "platform/net/URLLoaderDataFormat.hpp"
#include "platform/net/URLRequest.hpp"

namespace platform::net {

namespace detail {
struct Transfer;
struct TransferResult;
}  // namespace detail

// Loads one URL at a time, http and https only, on the transfer worker; its events arrive from
// net::pump() on the main loop, in this order: "open", "progress" (ProgressEvent) as the reply comes
// in, "httpStatus" (HTTPStatusEvent) when a reply came, then exactly one of "complete", "ioError"
// (IOErrorEvent) or "securityError" (SecurityErrorEvent). A reply whose status is not 2xx ends in "ioError" with its
// body kept in `data`. A refused request (another scheme, a malformed URL, an unknown method) ends
// in "ioError" alone, also from pump(). close() or a new load() ends the transfer in flight: nothing
// more of it is delivered. A loader dropped during a transfer cancels it.
// Keep loaders in shared_ptr (std::make_shared): load() needs it.
class URLLoader : public events::EventDispatcher {
 public:
  URLLoader();
  ~URLLoader() override;

  void load(const URLRequest& request);
  void close();

  URLLoaderDataFormat get_dataFormat() const { return dataFormat_; }
  void set_dataFormat(URLLoaderDataFormat format) { dataFormat_ = format; }

  // The reply, as the data format says: text, bytes or form fields; nothing until a reply came.
  const URLData& get_data() const { return data_; }
  // The data as text (see urlDataText); empty when there is none.
  std::string dataText() const { return urlDataText(data_); }
  bool hasData() const { return urlDataPresent(data_); }

  double get_bytesLoaded() const { return bytesLoaded_; }
  double get_bytesTotal() const { return bytesTotal_; }
  bool isLoading() const { return static_cast<bool>(transfer_); }

 private:
  void onOpen(const std::shared_ptr<detail::Transfer>& transfer);
  void onProgress(const std::shared_ptr<detail::Transfer>& transfer, double loaded, double total);
  void onDone(const std::shared_ptr<detail::Transfer>& transfer, detail::TransferResult& result);
  void dispatchProgress();
  bool current(const detail::Transfer* transfer) const { return transfer_.get() == transfer; }

  URLLoaderDataFormat dataFormat_ = URLLoaderDataFormat::TEXT;
  URLData data_;
  double bytesLoaded_ = 0;
  double bytesTotal_ = 0;
  double reportedLoaded_ = -1;
  std::string url_;  // of the load in flight, for traces (always redacted)
  std::shared_ptr<detail::Transfer> transfer_;
};

using URLLoaderPtr = std::shared_ptr<URLLoader>;

}  // namespace platform::net
