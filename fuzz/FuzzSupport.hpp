#pragma once
// Shared by the fuzz targets: a scratch packaged-asset folder, quiet traces, and input helpers.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Millions of inputs would print millions of trace lines: they are taken and dropped instead (printed too
// when MOBRA_FUZZ_TRACE is set, to see how far an input gets).
// A target that never reads them lets go of them at once (Kept::no): building each line's record took a share of
// a game's input.
class QuietTrace {
 public:
  enum class Kept { yes, no };
  explicit QuietTrace(Kept kept = Kept::yes) : capture_(std::getenv("MOBRA_FUZZ_TRACE") != nullptr, kept == Kept::yes) {}
  void drop() { capture_.clear(); }

 private:
  platform::system::TraceCapture capture_;
};

// Splits the input at its first NUL byte: two independent texts from one input.
inline std::pair<std::string_view, std::string_view> split(std::string_view input) {
  const std::size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return {input, {}};
  return {input.substr(0, cut), input.substr(cut + 1)};
}

// A packaged asset library in a fresh temporary folder, removed at exit. Files are listed as TEXT unless written
// with another type. The folder is
// in memory where there is a tmpfs: a file truncated on a disk waits for its blocks to be discarded, and the
// targets rewrite theirs for every input.
class Package {
 public:
  Package() {
    const std::filesystem::path shm = "/dev/shm";
    const bool inMemory = std::getenv("TMPDIR") == nullptr && access(shm.c_str(), W_OK) == 0;
    std::string pattern = ((inMemory ? shm : std::filesystem::temp_directory_path()) / "mobra-fuzz-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    // The targets' packages live in fixtures that are never destroyed: their folders go at exit, or every run
    // would leave one in memory.
    static const bool removedAtExit = (std::atexit([] {
                                         std::error_code ignored;
                                         for (const auto& root : leftRoots()) std::filesystem::remove_all(root, ignored);
                                       }),
                                       true);
    (void)removedAtExit;
    leftRoots().push_back(root_);
  }
  ~Package() {
    for (const auto& [id, fd] : open_) close(fd);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    std::erase(leftRoots(), root_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Writes a file, unless it holds that content already; new ids are listed in the manifest on the next
  // install().
  void write(const std::string& id, std::string_view content,
             platform::assets::AssetType type = platform::assets::AssetType::TEXT) {
    if (types_[id] != type) listed_ = false;
    types_[id] = type;
    const auto [it, added] = files_.try_emplace(id);
    if (!added && it->second == content) return;
    it->second.assign(content);
    const auto path = std::filesystem::path(root_) / id;
    if (added) {
      std::filesystem::create_directories(path.parent_path());
      if (id != kManifest) listed_ = false;
    }
    // Each file stays open: opening it again for every input costs more than a small input's decoding.
    auto [file, opened] = open_.try_emplace(id, -1);
    if (opened) file->second = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const int fd = file->second;
    if (fd < 0 || pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()) ||
        ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
      std::perror(path.c_str());
      std::abort();
    }
  }
  void writeManifest(std::string_view content) {
    write(kManifest, content);
    listed_ = false;  // until install() lists the files again
  }
  bool install() {
    if (!listed_) {
      std::string body = "{\"assets\":[";
      bool first = true;
      for (const auto& [id, content] : files_) {
        if (id == kManifest) continue;
        const std::string quoted = platform::dynamic::Json::quote(id);
        body += std::string(first ? "" : ",") + "{\"id\":" + quoted + ",\"path\":" + quoted + ",\"type\":\"" +
                platform::assets::assetTypeName(types_[id]) + "\"}";
        first = false;
      }
      write(kManifest, body + "]}");
      listed_ = true;
    }
    // The manifest as written, rather than read back from its file: a game target installs it for every input.
    return platform::assets::Assets::initWithManifest(root_, files_.find(kManifest)->second);
  }
  const std::string& root() const { return root_; }

 private:
  static constexpr const char* kManifest = "manifest/default.json";
  // Never destroyed: the exit handler reads it after the statics.
  static std::vector<std::string>& leftRoots() {
    static auto& roots = *new std::vector<std::string>();
    return roots;
  }
  std::string root_;
  std::map<std::string, std::string, std::less<>> files_;  // what each file holds now
  std::map<std::string, int, std::less<>> open_;            // its descriptor, for writing
  std::map<std::string, platform::assets::AssetType, std::less<>> types_;  // how the manifest lists it
  bool listed_ = false;  // the manifest lists every file
};

// The process's one package, listing the given file (first empty): the targets rewrite its content per input.
inline Package& packageListing(const std::string& id) {
  static Package package;
  static const bool installed = [&] {
    package.write(id, "");
    return package.install();
  }();
  (void)installed;
  return package;
}

}  // namespace fuzz
