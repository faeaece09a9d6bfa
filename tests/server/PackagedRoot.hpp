#pragma once
// A packaged asset library made for one test: files written under a fresh temporary folder, listed in
// its manifest, and the library pointed at it. Removed, and the library forgotten, with the object.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"

namespace servertest {

class PackagedRoot {
 public:
  PackagedRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mobra-packaged-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~PackagedRoot() {
    platform::assets::Assets::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PackagedRoot(const PackagedRoot&) = delete;
  PackagedRoot& operator=(const PackagedRoot&) = delete;

  // Adds (or rewrites) a text asset; the manifest follows on the next install().
  PackagedRoot& text(const std::string& id, const std::string& content) {
    const std::filesystem::path path = std::filesystem::path(root_) / id;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    files_[id] = content;
    return *this;
  }

  // Writes the manifest and points the asset library at this folder.
  bool install() {
    using platform::Dynamic;
    Dynamic list = Dynamic::list();
    for (const auto& [id, content] : files_) {
      Dynamic entry = Dynamic::object();
      entry.setField("id", id);
      entry.setField("path", id);
      entry.setField("type", "TEXT");
      list.push(entry);
    }
    Dynamic manifest = Dynamic::object();
    manifest.setField("assets", list);
    std::filesystem::create_directories(std::filesystem::path(root_) / "manifest");
    std::ofstream(std::filesystem::path(root_) / "manifest/default.json")
        << platform::dynamic::Json::stringify(manifest);
    return platform::assets::Assets::init(root_);
  }

  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::map<std::string, std::string> files_;
};

}  // namespace servertest
