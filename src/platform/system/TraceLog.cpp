/*
 * Writes trace lines to a size-bounded file and keeps a set number of older files under numbered
 * names. The folder from stateFolder goes to open, which has rotate shift the old files and create
 * the current one; write calls rotate again when a line would not fit, and does nothing while no
 * file is open.
 */
#include "platform/system/TraceLog.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform::system {

namespace fs = std::filesystem;

fs::path TraceLog::stateFolder(std::string_view app) {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') return fs::path(xdg) / app;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "state" / app;
  return {};
}

TraceLog::~TraceLog() {
  if (file_) std::fclose(file_);
}

std::string TraceLog::open(const fs::path& folder, std::uintmax_t maxBytes, int kept) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (folder.empty()) return "no state folder (neither XDG_STATE_HOME nor HOME is set)";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return folder.string() + ": " + ec.message();
  folder_ = folder;
  path_ = folder / kFileName;
  // At least 2, so that write has room for one byte of text and the line feed.
  maxBytes_ = std::max<std::uintmax_t>(maxBytes, 2);
  kept_ = kept < 0 ? 0 : kept;
  rotate();
  if (!file_) return path_.string() + ": " + std::strerror(errno);
  return {};
}

void TraceLog::rotate() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  const auto numbered = [this](int n) { return folder_ / (std::string(kFileName) + "." + std::to_string(n)); };
  if (kept_ == 0) {
    fs::remove(path_, ec);
  } else {
    // Files past the kept ones (left by a run that kept more) go too.
    for (int n = kept_ + 1; fs::exists(numbered(n), ec); ++n) fs::remove(numbered(n), ec);
    fs::remove(numbered(kept_), ec);
    // From the highest number down, so that no file lands on one still to be moved: with kept_ 3,
    // .2 becomes .3, then .1 becomes .2.
    for (int n = kept_ - 1; n >= 1; --n) fs::rename(numbered(n), numbered(n + 1), ec);
    fs::rename(path_, numbered(1), ec);
  }
  file_ = std::fopen(path_.c_str(), "w");
  written_ = 0;
}

void TraceLog::write(std::string_view line) {
  if (!file_) return;
  // With a bound of 10 and 6 bytes written, a line of 3 still fits (6 + 3 + 1 = 10) and one of 4
  // rotates.
  if (written_ > 0 && written_ + line.size() + 1 > maxBytes_) {
    rotate();
    if (!file_) return;
  }
  // A single line longer than the whole bound is cut: the bound holds whatever is traced.
  const std::size_t size = static_cast<std::size_t>(std::min<std::uintmax_t>(line.size(), maxBytes_ - 1));
  std::fwrite(line.data(), 1, size, file_);
  std::fputc('\n', file_);
  std::fflush(file_);
  written_ += size + 1;
}

}  // namespace platform::system
