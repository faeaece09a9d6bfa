#pragma once
// Constants fixed when the game was exported.
#include <cstdint>
#include <optional>

namespace buildconfig {

struct BuildConfig {
  static constexpr std::int32_t gameId = 5318807;
  // One of "expand", "letterbox", "none", "stretch" or "zoom".
  static constexpr const char* scaleMode = "letterbox";
  static constexpr const char* assetRoot = "assets";
  // Splash colours as 0xRRGGBB, logo flag and position in pixels.
  static constexpr std::optional<std::int32_t> splashBg = 0x3CA370;
  static constexpr std::optional<std::int32_t> splashBar = 0xEB564B;
  static constexpr bool splashLogo = false;
  static constexpr std::optional<std::int32_t> splashLogoX = 64;
  static constexpr std::optional<std::int32_t> splashLogoY = 64;

  BuildConfig() = delete;
};

}  // namespace buildconfig
