// The web API's replies that the editor's pickers read: any bytes, read as JSON, go through the sprite browser's
// three readers (the author's games, the sprite library's groups, one game's class pictures), the achievement
// window's reader of a new achievement's id and the achievement panel's of the game's achievement list (a
// leaderboard reset's reply is read by nothing past the JSON). What each keeps must hold the bounds its reader
// promises.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "editor/edits/AchievementEdits.hpp"
#include "editor/edits/SpriteEdits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  const platform::Dynamic reply = platform::dynamic::Json::parse(fuzz::text(data, size)).value_or(platform::Dynamic());
  if (const auto games = edits::otherGames(reply))
    for (const auto& game : *games)
      if (game.id < 1) std::abort();
  if (const auto groups = edits::spriteGroups(reply))
    for (const auto& group : *groups)
      for (const auto& sprite : group.sprites)
        if (sprite.count && (*sprite.count < 0 || *sprite.count > edits::kMaxSpriteFrames)) std::abort();
  if (const auto sprites = edits::gameSprites(reply)) {
    if (sprites->gid < 1 || sprites->ecIds.size() > static_cast<std::size_t>(edits::kMaxSpriteFrames)) std::abort();
    for (const auto id : sprites->ecIds)
      if (id < 1) std::abort();
  }
  if (const auto id = edits::createdAchievementId(reply); id && *id < 1) std::abort();
  if (const auto achievements = edits::gameAchievements(reply)) {
    if (achievements->size() > edits::kMaxAchievements) std::abort();
    for (const auto& record : *achievements)
      if (record.field("id").toInt() < 1 || !record.field("label").isText() || !record.field("info").isText() ||
          !record.field("icon").isBool())
        std::abort();
  }
  quiet.drop();
  return 0;
}
