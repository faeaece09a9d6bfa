#include "platform/storage/SharedObject.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/dynamic/Json.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::storage {

namespace fs = std::filesystem;
using dynamic::Dynamic;
using dynamic::Json;

namespace {
constexpr const char* kAppFolder = "CopyofMOBRA";
constexpr std::size_t kMaxFileStem = 150;  // keeps names well inside the 255-byte limit of file names

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<SharedObject>> loaded;
  std::string root;
  SharedObject::FlushFault fault = SharedObject::FlushFault::None;
};

Registry& registry() {
  static Registry r;
  return r;
}

const system::ResetRegistration resetOfSharedObjects{"platform::storage::SharedObject", [] {
                                                       SharedObject::forgetAll();
                                                       SharedObject::setStorageRoot({});
                                                       SharedObject::setFlushFault(SharedObject::FlushFault::None);
                                                     },
                                                     system::Resets::Layer::Platform};

std::string defaultRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return (fs::path(xdg) / kAppFolder).string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / kAppFolder).string();
  return (fs::current_path() / kAppFolder).string();
}

std::string errnoText() { return std::strerror(errno); }

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is durable only once the folder itself is synced.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

SharedObject::SharedObject(std::string name) : name_(std::move(name)), data_(Dynamic::object()) {}

std::shared_ptr<SharedObject> SharedObject::getLocal(const std::string& name) {
  auto& r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.loaded.find(name);
    if (it != r.loaded.end()) return it->second;
  }
  // Loaded outside the lock (load reads the root, which takes it); should two threads race, the first wins.
  auto so = std::make_shared<SharedObject>(name);
  so->load();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.loaded.emplace(name, so).first->second;
}

void SharedObject::setStorageRoot(const std::string& path) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.root = path;
}

std::string SharedObject::storageRoot() {
  auto& r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.root.empty()) return r.root;
  }
  return defaultRoot();
}

void SharedObject::forgetAll() {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.loaded.clear();
}

void SharedObject::setFlushFault(FlushFault fault) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.fault = fault;
}

std::string SharedObject::fileNameFor(const std::string& name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string stem;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      stem.push_back(static_cast<char>(c));
    } else {
      stem.push_back('%');
      stem.push_back(hex[c >> 4]);
      stem.push_back(hex[c & 15]);
    }
  }
  // Very long names keep a readable start and a digest of the whole name, which keeps them apart.
  if (stem.size() > kMaxFileStem) stem = stem.substr(0, kMaxFileStem - 34) + "%%" + system::md5Hex(name);
  return stem + ".json";
}

std::string SharedObject::path() const { return (fs::path(storageRoot()) / fileNameFor(name_)).string(); }

void SharedObject::load() {
  const std::string file = path();
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (!in.good() && !in.eof()) {
    TRACE("ERROR: could not read local store " + name_ + " from " + file);
    return;
  }
  std::string error;
  auto parsed = Json::parse(buffer.str(), &error);
  if (parsed && parsed->isObject()) {
    data_ = *parsed;
    return;
  }
  // Keep the damaged file for inspection, out of the way of the next flush.
  std::string aside = file + ".corrupt";
  fs::rename(file, aside, ec);
  TRACE("ERROR: local store " + name_ + " is damaged (" + (parsed ? std::string("not an object") : error) +
        "); starting empty" + (ec ? "" : ", old file kept as " + aside));
}

bool SharedObject::flush() {
  const fs::path file = path();
  const fs::path folder = file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    TRACE("ERROR: cannot create the local store folder " + folder.string() + ": " + ec.message());
    return false;
  }
  FlushFault fault;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    fault = r.fault;
  }
  const std::string text = Json::stringify(data_);
  const fs::path temp = file.string() + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    TRACE("ERROR: cannot write local store " + name_ + " to " + temp.string() + ": " + errnoText());
    return false;
  }
  bool ok;
  if (fault == FlushFault::FailMidWrite) {
    writeAll(fd, text.data(), text.size() / 2);
    errno = EIO;
    ok = false;
  } else {
    ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  }
  std::string why = ok ? "" : errnoText();
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = errnoText();
  }
  if (fault == FlushFault::CrashBeforeRename) {
    TRACE("ERROR: local store " + name_ + " not saved: interrupted before the rename");
    return false;  // the half-done temporary file stays, as after a real crash
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    why = errnoText();
  }
  if (!ok) {
    TRACE("ERROR: could not save local store " + name_ + " to " + file.string() + ": " + why);
    fs::remove(temp, ec);
    return false;
  }
  syncFolder(folder);
  return true;
}

void SharedObject::clear() {
  if (auto obj = data_.asObject()) obj->clear();
  std::error_code ec;
  fs::remove(path(), ec);
  if (ec) TRACE("ERROR: could not remove local store " + name_ + ": " + ec.message());
}

}  // namespace platform::storage
