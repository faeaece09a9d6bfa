#pragma once
// The trace of the shipped program, kept in a file of the user's state folder: each run starts a new file, the
// one before moves to "trace.log.1" and so on, and a run that writes more than its share moves on to a new file
// in the same way, so the folder never holds more than (kept + 1) × maxBytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::system {

class TraceLog {
 public:
  static constexpr std::uintmax_t kMaxBytes = 2 * 1024 * 1024;
  static constexpr int kKept = 3;
  static constexpr const char* kFileName = "trace.log";

  // $XDG_STATE_HOME/<app> (an absolute XDG_STATE_HOME only) or ~/.local/state/<app>; empty without either.
  static std::filesystem::path stateFolder(std::string_view app);

  TraceLog() = default;
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  // Makes the folder, moves the older files up and opens a new file; the error's text when it cannot.
  std::string open(const std::filesystem::path& folder, std::uintmax_t maxBytes = kMaxBytes, int kept = kKept);
  bool isOpen() const { return file_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }
  // One line (the line feed added); a line that would pass the bound starts the next file.
  void write(std::string_view line);

 private:
  void rotate();
  std::filesystem::path folder_, path_;
  std::FILE* file_ = nullptr;
  std::uintmax_t maxBytes_ = kMaxBytes, written_ = 0;
  int kept_ = kKept;
};

}  // namespace platform::system
