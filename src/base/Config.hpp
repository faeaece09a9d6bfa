#pragma once
// The runtime configuration: the XML file "assets/config/config.txt" of the packaged asset library,
// read once at start and looked up by key for the rest of the run.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events/EventDispatcher.hpp"

namespace pugi {
class xml_document;
}

namespace util {

class Config : public platform::events::EventDispatcher {
 public:
  // Key names.
  static constexpr const char* SERVICES = "servicesURL";
  static constexpr const char* ASSETS = "assetURL";
  static constexpr const char* ASSETS_AUDIO = "audioAssetURL";
  static constexpr const char* ASSETS_AUDIO_UPLOAD = "audioUploadURL";
  static constexpr const char* PLATFORM = "platform";
  static constexpr const char* GAME_ID = "gameId";
  static constexpr const char* MODE = "mode";
  // Values of "platform".
  static constexpr const char* PLATFORM_DESKTOP = "desktop";
  static constexpr const char* PLATFORM_IOS = "ios";
  static constexpr const char* PLATFORM_ANDROID = "android";
  // The packaged asset that holds the configuration.
  static constexpr const char* CONFIG_ASSET = "assets/config/config.txt";

  Config() = default;

  // Reads and parses the file, then dispatches "complete" on this object before it returns, also when
  // the file is missing or malformed (then traced, and every key answers none).
  void load();
  // The same from the file's text as load reads it (none: missing or unreadable).
  void loadText(const std::optional<std::string>& text);

  // The text of the last entry named `key` under the root, or none.
  static std::optional<std::string> getKey(std::string_view key);

  static bool get_isWeb() { return true; }  // the original build always answered true
  static bool get_isDesktop();
  static bool get_isIOS();
  static bool get_isAndroid();
  static bool get_isMobile() { return get_isIOS() || get_isAndroid(); }

  // Whether a configuration document is held.
  static bool isLoaded() { return static_cast<bool>(config); }
  // Why the last load holds no document; empty after a good load.
  static std::string problem;
  // Back to the state before any load (tests).
  static void reset();

 private:
  static bool platformIs(const char* value);

  // The parsed document; none until a load succeeded.
  static std::shared_ptr<pugi::xml_document> config;
  // False when something stands before the root element: then no key is found.
  static bool rootFirst;
};

}  // namespace util
