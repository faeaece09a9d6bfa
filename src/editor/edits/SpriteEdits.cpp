/*
 * Asks for the games, sprite groups and class pictures a sprite browser shows, and turns the
 * loosely typed replies into plain structs. One request can carry all three questions, so the
 * caller has to know which reply it holds and pick the matching reader. Each reader refuses a
 * reply of the wrong shape as a whole, but skips single bad records and traces their number once
 * at the end. The helpers at the top check single values and records and return none for what does
 * not fit.
 */
#include "editor/edits/SpriteEdits.hpp"

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace edits {

using platform::Dynamic;
using platform::system::Utf8;

namespace sprite_replies {
namespace {

// Labels show a few words on a 168-pixel button; a longer one is cut before it costs a text layout.
constexpr std::size_t kMaxLabelChars = 64;
// Paths and prefixes name files on the asset server; nothing longer is a file name.
constexpr std::size_t kMaxPathBytes = 255;

// A whole number from `low` to `high`, as a reply gives it (an integer or a float without fraction).
std::optional<std::int32_t> wholeIn(const Dynamic& value, double low, double high) {
  if (!value.isNumber()) return std::nullopt;
  const double v = value.toNumber();
  // Checked before the conversion: 3.0 becomes 3, while 2.5 and anything outside `low` to `high`
  // give none instead of a rounded or clipped number.
  if (!platform::system::num::isWhole(v) || v < low || v > high) return std::nullopt;
  return platform::system::num::toInt(v);
}

std::optional<std::int32_t> recordId(const Dynamic& value) { return wholeIn(value, 1, 2147483647.0); }

std::optional<std::string> label(const Dynamic& value, const char* what) {
  if (!value.isText()) return std::nullopt;
  std::string text = value.asText();
  // Bytes are compared first because a UTF-8 character takes at least one: 64 bytes or fewer
  // cannot exceed 64 characters, and the count is skipped. Forty two-byte characters are 80 bytes,
  // reach the count and stay whole.
  if (text.size() > kMaxLabelChars && Utf8::length(text) > kMaxLabelChars) {
    TRACE(std::string("a ") + what + " of " + std::to_string(Utf8::length(text)) + " characters, cut to " +
          std::to_string(kMaxLabelChars));
    text = Utf8::sub(text, 0, kMaxLabelChars);
  }
  return text;
}

std::optional<std::string> path(const Dynamic& value) {
  // Too long a path is refused, not cut like a label, since a cut one would name a different file.
  if (!value.isText() || value.asText().size() > kMaxPathBytes) return std::nullopt;
  return value.asText();
}

std::optional<LibrarySprite> librarySprite(const Dynamic& record, const std::string& groupPath) {
  if (!record.isObject()) return std::nullopt;
  auto name = label(record.field("label"), "sprite label");
  auto folder = path(record.field("path"));
  auto prefix = path(record.field("prefix"));
  const Dynamic count = record.field("count");
  // A missing count drops the sprite, but a count that is present and unusable, such as 10001 or a
  // text, keeps it with `count` none.
  if (!name || !folder || !prefix || count.isNull()) return std::nullopt;
  LibrarySprite sprite{std::move(*name), std::move(*folder), std::move(*prefix), {}, wholeIn(count, 0, kMaxSpriteFrames)};
  // Built from `sprite.path` because `folder` has been moved from. Group path "animals" and sprite
  // path "cat" give "/assets/sprites/animals/cat".
  sprite.fullpath = "/assets/sprites/" + groupPath + "/" + sprite.path;
  return sprite;
}

}  // namespace
}  // namespace sprite_replies

std::shared_ptr<Request> spriteBrowserRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create("asset_image", 0, {}, std::move(onSuccess), std::move(onFailure));
}

void askMyGames(Request& request) { request.send("my_games"); }
void askMySprites(Request& request) { request.send("my_sprites"); }
void askSpritesForGame(Request& request, std::int32_t gameId) {
  request.send("sprites_for_game/" + std::to_string(gameId));
}

std::optional<std::vector<OtherGame>> otherGames(const Dynamic& reply) {
  if (!reply.isList()) {
    TRACE("ERROR - the list of games is no list: " + std::string(Dynamic::kindName(reply.kind())));
    return std::nullopt;
  }
  std::vector<OtherGame> games;
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < reply.length(); ++i) {
    const Dynamic record = reply.at(i);
    const auto id = record.isObject() ? sprite_replies::recordId(record.field("id")) : std::nullopt;
    auto name = record.isObject() ? sprite_replies::label(record.field("name"), "game name") : std::nullopt;
    // A record that is no object has neither value, so it counts once here. An empty list gives an
    // empty vector, not none.
    if (!id || !name) {
      ++skipped;
      continue;
    }
    games.push_back({*id, std::move(*name)});
  }
  if (skipped) TRACE("ERROR - " + std::to_string(skipped) + " games without a whole id or a text name, left out");
  return games;
}

std::optional<std::vector<SpriteGroup>> spriteGroups(const Dynamic& reply) {
  if (!reply.isList()) {
    TRACE("ERROR - the sprite library is no list: " + std::string(Dynamic::kindName(reply.kind())));
    return std::nullopt;
  }
  std::vector<SpriteGroup> groups;
  std::size_t skippedGroups = 0, skippedSprites = 0;
  for (std::size_t i = 0; i < reply.length(); ++i) {
    const Dynamic record = reply.at(i);
    auto title = record.isObject() ? sprite_replies::label(record.field("label"), "sprite group label") : std::nullopt;
    auto folder = record.isObject() ? sprite_replies::path(record.field("path")) : std::nullopt;
    const Dynamic sprites = record.isObject() ? record.field("sprites") : Dynamic();
    if (!title || !folder || !sprites.isList()) {
      ++skippedGroups;
      continue;
    }
    SpriteGroup group{std::move(*title), std::move(*folder), {}};
    for (std::size_t j = 0; j < sprites.length(); ++j) {
      // Reads `group.path`, since `folder` was moved into the group. The group stays in the result
      // even when all its sprites are skipped.
      if (auto sprite = sprite_replies::librarySprite(sprites.at(j), group.path))
        group.sprites.push_back(std::move(*sprite));
      else
        ++skippedSprites;
    }
    groups.push_back(std::move(group));
  }
  if (skippedGroups)
    TRACE("ERROR - " + std::to_string(skippedGroups) + " sprite groups without a label, a path or sprites, left out");
  if (skippedSprites)
    TRACE("ERROR - " + std::to_string(skippedSprites) +
          " library sprites without a label, a path, a prefix or a count, left out");
  return groups;
}

std::optional<GameSprites> gameSprites(const Dynamic& reply) {
  const auto gid = reply.isObject() ? sprite_replies::recordId(reply.field("gid")) : std::nullopt;
  const Dynamic ids = reply.isObject() ? reply.field("ec_ids") : Dynamic();
  if (!gid || !ids.isList()) {
    TRACE("ERROR - the pictures of a game came without a whole gid or an ec_ids list: nothing shown");
    return std::nullopt;
  }
  // Refused whole, before any picture id is read. Exactly 10000 pictures pass, which the tags 0000
  // to 9999 can still number.
  if (ids.length() > static_cast<std::size_t>(kMaxSpriteFrames)) {
    TRACE("ERROR - the pictures of game " + std::to_string(*gid) + " are " + std::to_string(ids.length()) +
          ", more than " + std::to_string(kMaxSpriteFrames) + ": nothing shown");
    return std::nullopt;
  }
  GameSprites out{*gid, {}};
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < ids.length(); ++i) {
    if (const auto id = sprite_replies::recordId(ids.at(i)))
      out.ecIds.push_back(*id);
    else
      ++skipped;
  }
  if (skipped) TRACE("ERROR - " + std::to_string(skipped) + " picture ids of game " + std::to_string(*gid) +
                     " that are no whole number of 1 or more, left out");
  return out;
}

std::string frameTag(std::int32_t i) {
  const std::string digits = "000" + std::to_string(i);
  // Three zeros and at least one digit make four characters or more, so the start cannot
  // underflow. 12 becomes "00012" and then "0012". `i` must lie from 0 to 9999: 10000 would give
  // "0000", the tag of frame 0.
  return digits.substr(digits.size() - 4);
}

}  // namespace edits
