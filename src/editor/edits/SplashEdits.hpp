#pragma once
// The loading screen's edits: the splash settings on the "game" controller and the splash picture on
// "asset_image", both as "update_splash".
#include <cstdint>
#include <memory>

#include "editor/edits/Request.hpp"
#include "platform/system/Bytes.hpp"

namespace edits {

// The splash settings as they are stored.
struct SplashSettings {
  std::int32_t background = 0;
  std::int32_t bar = 0;
  bool logo = false;
  double logoX = 0;
  double logoY = 0;
  bool placed = false;  // the logo was put by hand: its position goes as whole numbers
};

// The request of the game's splash settings: a failure shows the settings alert.
std::shared_ptr<Request> splashSettingsRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure);
void saveSplashSettings(Request& request, const SplashSettings& settings);
// Back to the defaults.
void resetSplashSettings(Request& request);

// The request of the splash picture: a failure shows the same alert.
std::shared_ptr<Request> splashImageRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
// The picture as PNG bytes, for the game.
void saveSplashImage(Request& request, std::int32_t gameId, platform::system::Bytes png);

}  // namespace edits
