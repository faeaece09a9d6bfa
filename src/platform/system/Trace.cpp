#include "platform/system/Trace.hpp"

#include <cstdio>
#include <mutex>

namespace platform::system {

namespace {
std::mutex traceMutex;
TraceCapture* activeCapture = nullptr;

std::string_view baseName(const char* path) {
  std::string_view p(path ? path : "");
  auto slash = p.find_last_of("/\\");
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}
}  // namespace

std::string TraceRecord::text() const {
  return file + ":" + std::to_string(line) + ": " + message;
}

std::string traceClip(std::string_view text, std::size_t chars) {
  if (text.size() <= chars) return std::string(text);
  return std::string(text.substr(0, chars)) + "... (" + std::to_string(text.size()) + " bytes)";
}

void traceAt(const char* file, int line, std::string_view message) {
  TraceRecord record{std::string(baseName(file)), line, std::string(message)};
  std::lock_guard<std::mutex> lock(traceMutex);
  bool print = true;
  if (activeCapture) {
    activeCapture->records_.push_back(record);
    print = activeCapture->alsoPrint_;
  }
  if (print) {
    std::string out = record.text();
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
}

TraceCapture::TraceCapture(bool alsoPrint) : alsoPrint_(alsoPrint) {
  std::lock_guard<std::mutex> lock(traceMutex);
  previous_ = activeCapture;
  activeCapture = this;
}

TraceCapture::~TraceCapture() {
  std::lock_guard<std::mutex> lock(traceMutex);
  activeCapture = previous_;
}

std::vector<std::string> TraceCapture::messages() const {
  std::vector<std::string> out;
  out.reserve(records_.size());
  for (const auto& r : records_) out.push_back(r.message);
  return out;
}

bool TraceCapture::contains(std::string_view fragment) const {
  for (const auto& r : records_)
    if (r.message.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace platform::system
