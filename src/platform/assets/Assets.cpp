/*
 * Reads a JSON manifest into an index from asset id to file and type, and loads assets through
 * that index. Every load finds the path under the lock, then reads the file without it; images may
 * be kept in a cache, while text, bytes and sounds are read anew each time. Installing a manifest
 * replaces the whole index and empties the image cache, even when the manifest is unusable. The
 * shared Library is guarded by one mutex that is not recursive, so no method may call another
 * locking one while holding it.
 */
#include "platform/assets/Assets.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/display/BitmapData.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundFuture.hpp"
#include "platform/media/SoundMixer.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::assets {

namespace fs = std::filesystem;
using dynamic::Dynamic;
using dynamic::Json;

namespace {
constexpr const char* kManifest = "manifest/default.json";
// Gives the `path` reference in install something lasting to refer to when an entry has neither
// path nor id.
const std::string kNoPath;

struct Entry {
  std::string path;  // relative to the root
  AssetType type;
};

// `mutex` guards all other fields. `order` keeps the ids as the manifest first lists them, while
// `entries` is sorted by id; both hold the same ids. The std::less<> maps can be searched with a
// string_view without building a string.
struct Library {
  std::mutex mutex;
  bool initialized = false;
  std::string root;
  std::string problem;  // why the last manifest could not be read; empty when it was
  std::vector<std::string> order;
  std::map<std::string, Entry, std::less<>> entries;
  std::map<std::string, std::shared_ptr<display::BitmapData>, std::less<>> bitmaps;
};

// Never destroyed, so assets can still be asked for while other statics go away at exit.
Library& library() {
  static Library& lib = *new Library();
  return lib;
}

const system::ResetRegistration resetOfAssets{
    "platform::assets::Assets", &Assets::reset, system::Resets::Layer::Platform};

// Asking for BINARY accepts everything, since any file can be read as bytes. TEXT also accepts
// BINARY entries, and SOUND and MUSIC stand for each other. The rule is one-sided: an IMAGE entry
// matches a request for BINARY, but a BINARY entry does not match one for IMAGE.
bool typeMatches(AssetType actual, std::optional<AssetType> asked) {
  if (!asked || *asked == AssetType::BINARY || *asked == actual) return true;
  if (*asked == AssetType::TEXT) return actual == AssetType::BINARY;
  if (*asked == AssetType::SOUND || *asked == AssetType::MUSIC)
    return actual == AssetType::SOUND || actual == AssetType::MUSIC;
  return false;
}

// A manifest path must name a file under the root: relative, and without any ".." step. Read as the text it is
// (a path here has no root name, and only a leading slash makes a root), with no path object for each entry.
bool safeRelative(std::string_view path) {
  // A NUL would end the path early once it reaches the C call that opens the file.
  if (path.empty() || path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
    return false;
  if (path.front() == '/') return false;
  for (std::size_t start = 0; start <= path.size();) {
    // Without a further slash the step runs to the end of the text, and `start` then lands past
    // the end and stops the loop. "a/../b" gives the steps "a" and "..", and is refused; "a..b" is
    // a single step and passes.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (path.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Read with plain calls: a file stream allocates and clears a buffer of its own, and copying through a string
// stream allocates again, which costs more than reading a small file.
std::optional<std::string> readFile(const fs::path& file, std::string_view id) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    TRACE("[WARN] Assets: cannot read " + std::string(id) + " from " + file.string());
    return std::nullopt;
  }
  std::string text;
  struct stat info {};
  // The size only saves reallocations; the loop reads to the end even if the file has grown or
  // reports 0.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // an error ends the text where it stands, as a stream's failed read did
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Looks up an entry and returns its full path; traces an unknown id.
std::optional<fs::path> locate(std::string_view id, bool traceMissing) {
  // The lock covers the lookup only. The path is returned as a copy, so the caller can read the
  // file while other threads use the index.
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  auto it = lib.entries.find(id);
  if (it == lib.entries.end()) {
    if (traceMissing) TRACE("[WARN] Assets: there is no asset with id \"" + std::string(id) + "\"");
    return std::nullopt;
  }
  return fs::path(lib.root) / it->second.path;
}
}  // namespace

const char* assetTypeName(AssetType type) {
  switch (type) {
    case AssetType::TEXT: return "TEXT";
    case AssetType::BINARY: return "BINARY";
    case AssetType::IMAGE: return "IMAGE";
    case AssetType::SOUND: return "SOUND";
    case AssetType::MUSIC: return "MUSIC";
    case AssetType::FONT: return "FONT";
  }
  return "?";
}

// Compares with assetTypeName, so both directions share one spelling. The match is case-sensitive,
// and a type missing from the loop's list would never be recognised.
std::optional<AssetType> parseAssetType(std::string_view name) {
  for (auto t : {AssetType::TEXT, AssetType::BINARY, AssetType::IMAGE, AssetType::SOUND, AssetType::MUSIC,
                 AssetType::FONT})
    if (name == assetTypeName(t)) return t;
  return std::nullopt;
}

// Tries the link Linux keeps to the running program, then SDL's base path, and last the working
// directory.
std::string Assets::executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path().string();
  if (char* base = SDL_GetBasePath()) {
    std::string dir(base);
    // SDL hands over ownership of the string, so it is copied first and then freed.
    SDL_free(base);
    return dir;
  }
  return fs::current_path(ec).string();
}

bool Assets::init(const std::string& rootDir) {
  std::string root = rootDir.empty() ? executableDir() : rootDir;
  const fs::path manifest = fs::path(root) / kManifest;
  std::error_code ec;
  if (!fs::exists(manifest, ec)) {
    TRACE("[WARN] Assets: no manifest at " + manifest.string());
    // The reason is passed along because install would otherwise record the general "it cannot be
    // read".
    return install(std::move(root), std::nullopt, "there is no manifest");
  }
  return install(std::move(root), readFile(manifest, kManifest), {});
}

bool Assets::initWithManifest(const std::string& rootDir, const std::optional<std::string>& manifestText) {
  return install(rootDir.empty() ? executableDir() : rootDir, manifestText, {});
}

// Builds the new index in locals without the lock and swaps it in at the end, so other threads see
// either the old index or the new one. Without a readable manifest the index becomes empty,
// `initialized` is still set, the reason is kept in `problem`, and the result is false. Single bad
// entries are skipped and do not make it fail.
bool Assets::install(std::string root, const std::optional<std::string>& text, std::string problem) {
  std::vector<std::string> order;
  std::map<std::string, Entry, std::less<>> entries;
  bool read = false;
  // Named in a warning only.
  const auto manifest = [&root] { return (fs::path(root) / kManifest).string(); };
  if (text) {
    std::string error;
    auto parsed = Json::parse(*text, &error);
    Dynamic list = parsed ? parsed->field("assets") : Dynamic();
    if (!parsed) {
      problem = "not valid JSON: " + error;
      TRACE("[WARN] Assets: manifest " + manifest() + " is not valid JSON: " + error);
    } else if (!list.isList()) {
      problem = "it has no \"assets\" list";
      TRACE("[WARN] Assets: manifest " + manifest() + " has no \"assets\" list");
    } else {
      read = true;
      for (std::size_t i = 0; i < list.length(); ++i) {
        Dynamic item = list.at(i);
        const auto where = [i] { return "manifest entry " + std::to_string(i); };
        Dynamic idValue = item.field("id");
        const std::string* id = idValue.textPtr();
        Dynamic pathValue = item.field("path");
        // An entry without a path uses its id as the path: id "img/a.png" alone reads img/a.png
        // under the root.
        const std::string& path = pathValue.isText() ? *pathValue.textPtr() : (id ? *id : kNoPath);
        const Dynamic typeValue = item.field("type");
        const std::string* typeName = typeValue.textPtr();
        // A missing or non-text type becomes an empty name, which matches no type, so the entry is
        // skipped below.
        auto type = parseAssetType(typeName ? std::string_view(*typeName) : std::string_view());
        if (!id || id->empty()) {
          TRACE("[WARN] Assets: " + where() + " has no id; skipped");
        } else if (!type) {
          TRACE("[WARN] Assets: " + where() + " (" + *id + ") has an unknown type \"" + item.field("type").toText() +
                "\"; skipped");
        } else if (!safeRelative(path)) {
          TRACE("[WARN] Assets: " + where() + " (" + *id + ") has a path outside the asset folder: \"" + path +
                "\"; skipped");
        } else {
          // A repeated id keeps its first place in the order but takes the path and type of its
          // last entry. For a, b, a the list is a, b, with a's data from the third entry.
          if (entries.find(*id) == entries.end()) order.push_back(*id);
          entries.insert_or_assign(*id, Entry{path, *type});
        }
      }
    }
  }

  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.root = root;
  // Reached with no reason set only when there was no text at all.
  if (!read && problem.empty()) problem = "it cannot be read";
  lib.problem = std::move(problem);
  lib.order = std::move(order);
  lib.entries = std::move(entries);
  // The cache is keyed by id, and an id may now name another file. Bitmaps held elsewhere live on
  // through their shared pointers.
  lib.bitmaps.clear();
  lib.initialized = true;
  return read;
}

bool Assets::isInitialized() {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return lib.initialized;
}

void Assets::reset() {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.initialized = false;
  lib.root.clear();
  lib.problem.clear();
  lib.order.clear();
  lib.entries.clear();
  lib.bitmaps.clear();
}

std::string Assets::problem() {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return lib.problem;
}

std::string Assets::rootDir() {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return lib.root;
}

// Asks the index only; the file itself may still be missing on disk.
bool Assets::exists(std::string_view id, std::optional<AssetType> type) {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  auto it = lib.entries.find(id);
  return it != lib.entries.end() && typeMatches(it->second.type, type);
}

std::optional<AssetType> Assets::getType(std::string_view id) {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  auto it = lib.entries.find(id);
  if (it == lib.entries.end()) return std::nullopt;
  return it->second.type;
}

std::optional<std::string> Assets::getText(std::string_view id) {
  auto file = locate(id, true);
  if (!file) return std::nullopt;
  return readFile(*file, id);
}

// The string serves as a plain byte container: nothing is decoded or converted on the way.
std::optional<system::Bytes> Assets::getBytes(std::string_view id) {
  auto text = getText(id);
  if (!text) return std::nullopt;
  return system::Bytes(text->begin(), text->end());
}

// With the cache, all callers get the same object, so a change made by one shows for the others;
// without it, the cache is neither read nor filled and each call decodes a new bitmap. Failures
// are not cached, so a later call tries again.
std::shared_ptr<display::BitmapData> Assets::getBitmapData(std::string_view id, bool useCache) {
  auto& lib = library();
  if (useCache) {
    // Released before getBytes, which locks the same mutex in locate; reading and decoding also
    // run without holding up other threads.
    std::lock_guard<std::mutex> lock(lib.mutex);
    auto it = lib.bitmaps.find(id);
    if (it != lib.bitmaps.end()) return it->second;
  }
  auto bytes = getBytes(id);
  if (!bytes) return nullptr;
  auto bitmap = display::BitmapData::fromBytes(*bytes);
  if (!bitmap) {
    TRACE("[WARN] Assets: " + std::string(id) + " is not a PNG or JPEG image");
    return nullptr;
  }
  if (useCache) {
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Another caller may have decoded it meanwhile; keep the first so everyone shares one object.
    auto [it, inserted] = lib.bitmaps.try_emplace(std::string(id), bitmap);
    return it->second;
  }
  return bitmap;
}

// Stays silent on an unknown id, unlike the loading methods, and does not check that the file
// exists.
std::optional<std::string> Assets::getPath(std::string_view id) {
  auto file = locate(id, false);
  if (!file) return std::nullopt;
  return file->string();
}

// Manifest order. The `at` lookup cannot fail, because install and reset change `order` and
// `entries` together.
std::vector<std::string> Assets::list(std::optional<AssetType> type) {
  auto& lib = library();
  std::lock_guard<std::mutex> lock(lib.mutex);
  std::vector<std::string> out;
  for (const auto& id : lib.order)
    if (typeMatches(lib.entries.at(id).type, type)) out.push_back(id);
  return out;
}

// The SOUND check accepts MUSIC entries too, which is what lets loadMusic use this method.
std::shared_ptr<media::Sound> Assets::getSound(std::string_view id) {
  if (!exists(id, AssetType::SOUND)) {
    TRACE("[WARN] Assets: there is no sound asset with id \"" + std::string(id) + "\"");
    return nullptr;
  }
  auto bytes = getBytes(id);
  if (!bytes) return nullptr;
  auto sound = std::make_shared<media::Sound>();
  if (!sound->loadCompressedDataFromByteArray(*bytes)) {
    TRACE("[WARN] Assets: the sound asset \"" + std::string(id) + "\" cannot be decoded");
    return nullptr;
  }
  return sound;
}

// Reading and decoding happen here, before the return; only the outcome goes through deliverLater.
std::shared_ptr<media::SoundFuture> Assets::loadMusic(std::string_view id) {
  auto future = std::make_shared<media::SoundFuture>();
  auto sound = getSound(id);
  // Captures a copy of the id, since the view may point to text that is gone by the time this
  // runs.
  media::SoundMixer::deliverLater([future, sound, name = std::string(id)] {
    if (sound)
      future->complete(sound);
    else
      future->fail("cannot load the music asset \"" + name + "\"");
  });
  return future;
}

}  // namespace platform::assets
