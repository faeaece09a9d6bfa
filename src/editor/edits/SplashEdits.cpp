/*
 * Stores a game's splash settings and splash picture through two kinds of request with the same
 * action and the same failure alert. The caller creates the request that matches what it saves:
 * settings and reset go with the game's id in the client, the picture with the id as a parameter.
 */
#include "editor/edits/SplashEdits.hpp"

#include "platform/system/Num.hpp"
#include "server/PostData.hpp"

namespace edits {

using platform::Dynamic;

namespace {
const char* const kUpdateSplash = "update_splash";
const FailureNotice kSplashFailure{nullptr, "Unable to save settings update"};
}  // namespace

std::shared_ptr<Request> splashSettingsRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create("game", gameId, kSplashFailure, std::move(onSuccess), std::move(onFailure));
}

void saveSplashSettings(Request& request, const SplashSettings& settings) {
  // A hand-placed 40.0 goes as the integer 40; otherwise the double goes unchanged, fraction
  // included.
  const auto coordinate = [&settings](double value) {
    return settings.placed ? Dynamic(platform::system::num::toInt(value)) : Dynamic(value);
  };
  request.send(kUpdateSplash, Dynamic::record({{"splash_bg", settings.background},
                                               {"splash_bar", settings.bar},
                                               {"splash_logo", settings.logo},
                                               {"splash_logo_x", coordinate(settings.logoX)},
                                               {"splash_logo_y", coordinate(settings.logoY)}}));
}

void resetSplashSettings(Request& request) { request.send(kUpdateSplash, Dynamic::record({{"reset", true}})); }

std::shared_ptr<Request> splashImageRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create("asset_image", 0, kSplashFailure, std::move(onSuccess), std::move(onFailure));
}

void saveSplashImage(Request& request, std::int32_t gameId, platform::system::Bytes png) {
  // The body is the PNG itself, so the game's id travels as a parameter; this client was created
  // with id 0.
  request.send(kUpdateSplash, Dynamic::record({{"game_id", gameId}}), server::PostData::fromBytes(std::move(png)));
}

}  // namespace edits
