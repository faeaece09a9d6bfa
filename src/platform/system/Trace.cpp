/*
 * Routes each trace line under one mutex: first to the innermost active capture, which may keep it
 * and may stop it there, then to the log if one is set, and last to standard output, which gets
 * only warnings and errors while there is a log. Captures form a stack linked through previous_,
 * so they must end in the reverse order of their start. The registered reset drops the log but
 * leaves captures in place.
 */
#include "platform/system/Trace.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/system/Resets.hpp"
#include "platform/system/TraceLog.hpp"

namespace platform::system {

namespace {
std::mutex traceMutex;
TraceCapture* activeCapture = nullptr;
std::unique_ptr<TraceLog> traceLog;  // set: the whole trace goes there, standard output gets the warnings

const ResetRegistration resetOfTraceLog{"platform::system::traceLog", &traceToStandardOutput,
                                        Resets::Layer::Platform};

// Lower-case words that mark a warning or an error in a trace line's own text.
constexpr std::array<std::string_view, 9> kAlarmWords{"error",  "warn",  "fail",    "cannot", "can't",
                                                      "could not", "unable", "invalid", "refused"};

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
  // Clipping "abcdefgh" to 3 gives "abc... (8 bytes)", so the result can be longer than the limit.
  return std::string(text.substr(0, chars)) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool isWarningOrError(std::string_view message) {
  std::string lower(message);
  // tolower is undefined for negative values other than EOF, which bytes above 127 become where
  // plain char is signed; hence the unsigned cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string_view word : kAlarmWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

std::filesystem::path traceToLog(const std::filesystem::path& folder, std::string* why, std::uintmax_t fileBytes,
                                 int kept) {
  // Opened before the lock is taken, so slow file work does not hold up other threads' trace
  // lines.
  auto log = std::make_unique<TraceLog>();
  const std::string error =
      log->open(folder, fileBytes > 0 ? fileBytes : TraceLog::kMaxBytes, kept >= 0 ? kept : TraceLog::kKept);
  std::lock_guard<std::mutex> lock(traceMutex);
  if (!error.empty()) {
    if (why) *why = error;
    // A failure also drops a log that was already in use.
    traceLog.reset();
    return {};
  }
  traceLog = std::move(log);
  return traceLog->path();
}

void traceToStandardOutput() {
  std::lock_guard<std::mutex> lock(traceMutex);
  traceLog.reset();
}

void traceAt(const char* file, int line, std::string_view message) {
  if (message.size() > kMaxTraceMessage) {
    // Cut on a character's first byte, so the line stays UTF-8.
    std::size_t keep = kMaxTraceMessage - 40;  // room for the mark
    while (keep > 0 && (static_cast<unsigned char>(message[keep]) & 0xC0) == 0x80) --keep;
    const std::string cut =
        std::string(message.substr(0, keep)) + "... (cut, " + std::to_string(message.size()) + " bytes)";
    // The mark takes at most 37 bytes (17 fixed, up to 20 digits), so the cut message fits and the
    // second call passes this branch by. It is made before the lock, which one thread cannot take
    // twice.
    return traceAt(file, line, std::string_view(cut).substr(0, kMaxTraceMessage));
  }
  std::lock_guard<std::mutex> lock(traceMutex);
  bool print = true;
  if (activeCapture) {
    if (activeCapture->keep_) activeCapture->records_.push_back({std::string(baseName(file)), line, std::string(message)});
    // false keeps the line out of the log as well.
    print = activeCapture->alsoPrint_;
  }
  // A capture that neither prints nor keeps its lines builds none: a fuzzer's input traces hundreds.
  if (!print) return;
  const TraceRecord record{std::string(baseName(file)), line, std::string(message)};
  if (traceLog) {
    const std::string out = record.text();
    traceLog->write(out);
    print = isWarningOrError(record.message);
  }
  if (print) {
    std::string out = record.text();
    out.push_back('\n');
    // The text and its line feed go out in a single write, flushed at once so that the line is
    // seen even if the process then dies.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
}

TraceCapture::TraceCapture(bool alsoPrint, bool keep) : alsoPrint_(alsoPrint), keep_(keep) {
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
