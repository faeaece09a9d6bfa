#pragma once
// Diagnostic trace lines: "File.cpp:LINE: message" on standard output, or in the shipped program to a log file
// with only warnings and errors on standard output.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

struct TraceRecord {
  std::string file;  // base name of the source file
  int line = 0;
  std::string message;
  std::string text() const;  // the printed form, without the line feed
};

// A text that may be megabytes long (a pasted graph, a record), for a trace line: its first `chars`
// characters and its length, "start... (N bytes)"; a short one as it is.
std::string traceClip(std::string_view text, std::size_t chars);

// The longest message a trace line keeps: a longer one is cut there, its end marked with its length.
inline constexpr std::size_t kMaxTraceMessage = 4096;

// Prints one trace line. Prefer the TRACE macro, which fills in file and line.
void traceAt(const char* file, int line, std::string_view message);

// Whether a trace line reports a warning or an error: its own words say so ("Error", "WARNING", "failed",
// "cannot", "unable" ...). These lines still reach standard output while the trace goes to a log.
bool isWarningOrError(std::string_view message);

// From now on every trace line goes to the log in `folder` (TraceLog: rotated, bounded) and only warnings and
// errors to standard output as well. Returns the log's path, or empty with `why` set when the log cannot be
// opened: the trace then stays whole on standard output.
// `fileBytes` and `kept` bound the log as TraceLog::open does (its defaults when 0 and negative).
std::filesystem::path traceToLog(const std::filesystem::path& folder, std::string* why = nullptr,
                                 std::uintmax_t fileBytes = 0, int kept = -1);
// Every line on standard output again, the log closed (the start state).
void traceToStandardOutput();

// Tests take the trace lines instead of (or besides) standard output. One that does not keep them only
// silences them.
class TraceCapture {
 public:
  explicit TraceCapture(bool alsoPrint = false, bool keep = true);
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<TraceRecord>& records() const { return records_; }
  std::vector<std::string> messages() const;
  bool contains(std::string_view fragment) const;  // any message containing the fragment
  void clear() { records_.clear(); }

 private:
  friend void traceAt(const char*, int, std::string_view);
  std::vector<TraceRecord> records_;
  bool alsoPrint_;
  bool keep_;
  TraceCapture* previous_;
};

}  // namespace platform::system

#define TRACE(message) ::platform::system::traceAt(__FILE__, __LINE__, (message))
