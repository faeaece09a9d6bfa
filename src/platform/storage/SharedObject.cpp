#include "platform/storage/SharedObject.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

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

struct WriteJob {
  std::string name;
  fs::path file;
  std::string text;
  SharedObject::FlushFault fault;
};

// The store's folder, made when it is missing; false, traced, when it cannot be.
bool makeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) TRACE("ERROR: cannot create the local store folder " + folder.string() + ": " + ec.message());
  return !ec;
}

// Writes the text to a temporary file beside the store, syncs it and renames it over the store. False, traced,
// on failure; the old file stays. The folder is made by the caller, on its thread: a folder removed meanwhile
// is not made again behind the remover's back.
bool writeStore(const WriteJob& job) {
  const fs::path folder = job.file.parent_path();
  std::error_code ec;
  const fs::path temp = job.file.string() + ".tmp";
  // Whatever has the temporary's name (a crash's leftover, or a FIFO that would hold the open) goes first; the
  // new one is made fresh and never through a link.
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    TRACE("ERROR: cannot write local store " + job.name + " to " + temp.string() + ": " + errnoText());
    return false;
  }
  bool ok;
  if (job.fault == SharedObject::FlushFault::FailMidWrite) {
    writeAll(fd, job.text.data(), job.text.size() / 2);
    errno = EIO;
    ok = false;
  } else {
    ok = writeAll(fd, job.text.data(), job.text.size()) && ::fsync(fd) == 0;
  }
  std::string why = ok ? "" : errnoText();
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = errnoText();
  }
  if (job.fault == SharedObject::FlushFault::CrashBeforeRename) {
    TRACE("ERROR: local store " + job.name + " not saved: interrupted before the rename");
    return false;  // the half-done temporary file stays, as after a real crash
  }
  if (ok && ::rename(temp.c_str(), job.file.c_str()) != 0) {
    ok = false;
    why = errnoText();
  }
  if (!ok) {
    TRACE("ERROR: could not save local store " + job.name + " to " + job.file.string() + ": " + why);
    fs::remove(temp, ec);
    return false;
  }
  syncFolder(folder);
  return true;
}

// The one thread that writes saves. Jobs wait in order, one per file (a newer save of a file replaces the one
// waiting); `files_` is held through each write, by the thread and by a flush on the caller's thread alike, so
// two writes of a file never overlap and an older one never lands after a newer one.
class Writer {
 public:
  ~Writer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      held_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();  // after the last save is on disk
  }

  void queue(WriteJob job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
      const auto same = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const WriteJob& waiting) { return waiting.file == job.file; });
      if (same != pending_.end())
        *same = std::move(job);
      else
        pending_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  // Runs `change` of the file on the caller's thread: after a write of it that has begun, and in place of one
  // still waiting.
  template <class Change>
  auto inPlaceOfWrites(const fs::path& file, Change change) {
    std::lock_guard<std::mutex> files(files_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::erase_if(pending_, [&](const WriteJob& waiting) { return waiting.file == file; });
    }
    return change();
  }

  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = false;
    wake_.notify_all();
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
  }

  void hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = held;
    }
    wake_.notify_all();
  }

  std::size_t pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size() + (busy_ ? 1 : 0);
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || (!held_ && !pending_.empty()); });
      if (pending_.empty()) return;  // stopping, and nothing left to write
      lock.unlock();
      std::unique_lock<std::mutex> files(files_);
      lock.lock();
      if (pending_.empty()) continue;  // a flush took the write over
      const WriteJob job = std::move(pending_.front());
      pending_.pop_front();
      busy_ = true;
      lock.unlock();
      writeStore(job);
      files.unlock();
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  std::mutex files_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<WriteJob> pending_;
  bool busy_ = false, held_ = false, stopping_ = false;
  std::thread thread_;
};

// Made on the first save, so it is torn down before the statics it uses (the trace's among them).
Writer& writer() {
  static Writer w;
  return w;
}

// What a file that is not a regular one is, as a trace says it.
std::string kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

struct FileRead {
  enum class Outcome { Missing, Read, Refused, Failed } outcome;
  std::string text;  // Read: the file's bytes
  std::string why;   // Refused, Failed: why, for the trace
};

// Why a file of this status is not read, or empty when it is.
std::string refusalOf(const struct stat& status, const SharedObject::SizeLimit& limit) {
  if (!S_ISREG(status.st_mode)) return "is " + kindOf(status.st_mode) + ", not a regular file";
  if (limit.name && status.st_size > limit.maxBytes)
    return "is " + std::to_string(status.st_size) + " bytes, over the limit " + limit.name + " (" +
           std::to_string(limit.maxBytes) + " bytes)";
  return {};
}

// The store file's bytes. Its kind is checked before the open, which never waits (a FIFO is not opened at
// all), and again on the opened file, so a file swapped in between is refused too.
FileRead readStoreFile(const std::string& file, const SharedObject::SizeLimit& limit) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0)
    return errno == ENOENT ? FileRead{FileRead::Outcome::Missing, {}, {}}
                           : FileRead{FileRead::Outcome::Failed, {}, errnoText()};
  if (std::string why = refusalOf(status, limit); !why.empty()) return {FileRead::Outcome::Refused, {}, why};
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT ? FileRead{FileRead::Outcome::Missing, {}, {}}
                           : FileRead{FileRead::Outcome::Failed, {}, errnoText()};
  FileRead result{FileRead::Outcome::Read, {}, {}};
  if (::fstat(fd, &status) != 0) {
    result = {FileRead::Outcome::Failed, {}, errnoText()};
  } else if (std::string why = refusalOf(status, limit); !why.empty()) {
    result = {FileRead::Outcome::Refused, {}, why};
  } else {
    // A file that grows while it is read is read up to its limit and one byte, which tells it is over.
    const std::int64_t most = limit.name ? limit.maxBytes + 1 : std::int64_t(1) << 62;
    result.text.reserve(static_cast<std::size_t>(std::min<std::int64_t>(status.st_size, most)));
    char chunk[65536];
    for (;;) {
      const auto room = std::min<std::int64_t>(sizeof chunk, most - static_cast<std::int64_t>(result.text.size()));
      if (room <= 0) break;
      const ssize_t n = ::read(fd, chunk, static_cast<std::size_t>(room));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = {FileRead::Outcome::Failed, {}, errnoText()};
        break;
      }
      if (n == 0) break;
      result.text.append(chunk, static_cast<std::size_t>(n));
    }
    if (result.outcome == FileRead::Outcome::Read && limit.name &&
        static_cast<std::int64_t>(result.text.size()) > limit.maxBytes) {
      result = {FileRead::Outcome::Refused, {},
                "grew over the limit " + std::string(limit.name) + " (" + std::to_string(limit.maxBytes) +
                    " bytes) while it was read"};
    }
  }
  ::close(fd);
  return result;
}
}  // namespace

SharedObject::SharedObject(std::string name) : name_(std::move(name)), data_(Dynamic::object()) {}

std::shared_ptr<SharedObject> SharedObject::getLocal(const std::string& name) { return getLocal(name, SizeLimit{}); }

std::shared_ptr<SharedObject> SharedObject::getLocal(const std::string& name, const SizeLimit& limit) {
  auto& r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.loaded.find(name);
    if (it != r.loaded.end()) return it->second;
  }
  // Loaded outside the lock (load reads the root, which takes it); should two threads race, the first wins.
  auto so = std::make_shared<SharedObject>(name);
  so->load(limit);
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
  finishWrites();  // a new run reads what this one saved
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.loaded.clear();
}

void SharedObject::setFlushFault(FlushFault fault) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.fault = fault;
}

void SharedObject::holdWrites(bool held) { writer().hold(held); }

std::size_t SharedObject::pendingWrites() { return writer().pending(); }

void SharedObject::finishWrites() { writer().finish(); }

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

void SharedObject::load(const SizeLimit& limit) {
  const std::string file = path();
  FileRead read = readStoreFile(file, limit);
  std::string why;
  switch (read.outcome) {
    case FileRead::Outcome::Missing: return;
    case FileRead::Outcome::Failed:
      TRACE("ERROR: could not read local store " + name_ + " from " + file + ": " + read.why + "; starting empty");
      return;
    case FileRead::Outcome::Refused: why = std::move(read.why); break;
    case FileRead::Outcome::Read: {
      std::string error;
      auto parsed = Json::parse(read.text, &error);
      if (parsed && parsed->isObject()) {
        data_ = *parsed;
        return;
      }
      why = "is damaged (" + (parsed ? std::string("not an object") : error) + ")";
      break;
    }
  }
  // Kept for inspection, out of the way of the next save (a link is moved, not what it points to).
  const std::string aside = file + ".corrupt";
  std::error_code ec;
  fs::rename(file, aside, ec);
  TRACE("ERROR: local store " + name_ + " (" + file + ") " + why + "; starting empty" +
        (ec ? ", and it could not be moved aside: " + ec.message() : ", old file kept as " + aside));
}

namespace {
// The data's text now, for a write now or later.
WriteJob jobFor(const std::string& name, const fs::path& file, const Dynamic& data) {
  auto& r = registry();
  SharedObject::FlushFault fault;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    fault = r.fault;
  }
  return {name, file, Json::stringify(data), fault};
}
}  // namespace

bool SharedObject::flush() {
  const WriteJob job = jobFor(name_, path(), data_);
  return makeFolder(job.file.parent_path()) && writer().inPlaceOfWrites(job.file, [&] { return writeStore(job); });
}

void SharedObject::save() {
  WriteJob job = jobFor(name_, path(), data_);
  if (makeFolder(job.file.parent_path())) writer().queue(std::move(job));
}

void SharedObject::clear() {
  if (auto obj = data_.asObject()) obj->clear();
  std::error_code ec;
  writer().inPlaceOfWrites(path(), [&] { fs::remove(path(), ec); });
  if (ec) TRACE("ERROR: could not remove local store " + name_ + ": " + ec.message());
}

}  // namespace platform::storage
