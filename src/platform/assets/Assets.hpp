#pragma once
// The packaged asset library: files beside the executable, listed in manifest/default.json as
// {"assets":[{"id":"assets/config/config.txt","path":"assets/config/config.txt","type":"TEXT"}, ...]}.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Bytes.hpp"

namespace platform::display {
class BitmapData;
}
namespace platform::media {
class Sound;
class SoundFuture;
}

namespace platform::assets {

enum class AssetType { TEXT, BINARY, IMAGE, SOUND, MUSIC, FONT };

const char* assetTypeName(AssetType type);
std::optional<AssetType> parseAssetType(std::string_view name);

class Assets {
 public:
  // Reads the manifest under rootDir (empty: the executable's folder). Entries with a bad type, an absolute
  // path or a ".." step are traced and skipped; a missing or unreadable manifest leaves the library empty.
  // Returns whether a manifest was read.
  static bool init(const std::string& rootDir = {});
  // The same with the manifest's text as init reads it (none: unreadable); the files it lists are under rootDir.
  static bool initWithManifest(const std::string& rootDir, const std::optional<std::string>& manifestText);
  static bool isInitialized();
  static void reset();  // forgets the manifest (tests)
  static std::string rootDir();
  // Why the last init read no manifest (manifest/default.json); empty when it read one.
  static std::string problem();
  static constexpr const char* MANIFEST = "manifest/default.json";

  // Whether an asset of that id is listed, of any type or of the type asked for. BINARY asks for any asset,
  // TEXT also finds BINARY ones, and SOUND and MUSIC find each other.
  static bool exists(std::string_view id, std::optional<AssetType> type = std::nullopt);
  static std::optional<AssetType> getType(std::string_view id);
  // Content read from disk on every call; none (traced) for an unknown id or an unreadable file.
  static std::optional<std::string> getText(std::string_view id);
  static std::optional<system::Bytes> getBytes(std::string_view id);
  // The asset's image (PNG or JPEG), decoded once and then shared: every call with useCache gives
  // the same object. Null (traced) for an unknown id or bytes that are not an image.
  static std::shared_ptr<display::BitmapData> getBitmapData(std::string_view id, bool useCache = true);
  // The asset's sound (SOUND or MUSIC), read and decoded whole at once. Null (traced) for an unknown id
  // or data that is not a sound.
  static std::shared_ptr<media::Sound> getSound(std::string_view id);
  // The same for music, settled on a later frame (SoundMixer::pump): the future completes with the sound
  // or fails with the reason.
  static std::shared_ptr<media::SoundFuture> loadMusic(std::string_view id);
  // The file's full path; none for an unknown id.
  static std::optional<std::string> getPath(std::string_view id);
  // Ids in manifest order, optionally of one type (matched as in exists).
  static std::vector<std::string> list(std::optional<AssetType> type = std::nullopt);

  // The folder of the running executable.
  static std::string executableDir();

 private:
  // Takes the manifest's entries (none without a text, for `problem`, or "it cannot be read") as the library.
  static bool install(std::string root, const std::optional<std::string>& text, std::string problem);
};

}  // namespace platform::assets
