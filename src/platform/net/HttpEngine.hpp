#pragma once
// The transfer machinery behind URLLoader, Loader and fetchBytes (not for use elsewhere): one worker
// thread drives libcurl; what it learns goes through a queue that pump() empties on the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Network.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/system/Bytes.hpp"

namespace platform::net::detail {

enum class Outcome { Ok, HttpError, IoError, SecurityError };

struct TransferResult {
  Outcome outcome = Outcome::IoError;
  int status = 0;           // HTTP status of the last reply, 0 without one
  system::Bytes body;       // kept for Ok and HttpError
  std::string error;        // why it failed, fit for a trace (no secrets)
  std::string responseUrl;  // after redirects
  bool redirected = false;
};

// A request as the worker sends it.
struct TransferSpec {
  std::string url;
  std::string method;
  std::vector<std::string> headers;  // "Name: value" lines
  system::Bytes body;
  bool hasBody = false;
  TransferSettings settings;
};

// One transfer, shared by the main thread and the worker. The callbacks are set, called and cleared
// on the main thread only; the worker touches the atomics and the transfer description.
struct Transfer {
  TransferSpec spec;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> progressQueued{false};
  std::atomic<double> loaded{0};
  std::atomic<double> total{0};

  std::function<void()> onOpen;
  std::function<void(double loaded, double total)> onProgress;
  std::function<void(TransferResult& result)> onDone;

  void clearCallbacks() {
    onOpen = nullptr;
    onProgress = nullptr;
    onDone = nullptr;
  }
};

// Builds the transfer description of a request; false with the reason (fit for a trace) when it must be refused:
// a scheme other than http or https, a malformed URL, an unknown method.
bool buildSpec(const URLRequest& request, TransferSpec& spec, std::string& error);

// Hands the transfer to the worker; its callbacks follow from pump().
void start(const std::shared_ptr<Transfer>& transfer);
// Ends a transfer: nothing more of it is delivered.
void cancel(const std::shared_ptr<Transfer>& transfer);
// Reports a failure from pump() without a transfer (a refused request).
void failLater(const std::shared_ptr<Transfer>& transfer, std::string error);

// Runs fn from the next pump().
void post(std::function<void()> fn);

}  // namespace platform::net::detail
