#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/system/Bytes.hpp"

namespace platform::net {

// Limits of every transfer, read when a load starts (main thread only).
struct TransferSettings {
  long connectTimeoutMs = 10000;  // to establish the connection
  long totalTimeoutMs = 30000;    // for the whole transfer
  int maxRedirects = 5;
  std::size_t maxReplyBytes = 64u << 20;  // a larger reply fails
};

const TransferSettings& transferSettings();
// Values that make no sense (non-positive time-outs or size, negative redirects) are refused with a
// trace and the old settings stay.
void setTransferSettings(const TransferSettings& settings);

// Delivers on this thread what the transfers reported since the last call: their events run here.
// The application calls it once per frame; returns the number of deliveries made.
int pump();
// Blocks until something waits for pump() or the time is up; true when something waits (tests).
bool waitForEvents(double milliseconds);

// Fetches the bytes of an http or https URL and calls `done` once, from pump(), with the bytes, or
// with none and the reason.
using FetchDone = std::function<void(std::optional<system::Bytes> bytes, const std::string& error)>;
void fetchBytes(const std::string& url, FetchDone done);

}  // namespace platform::net
