#pragma once
// The sprite browser's requests on "asset_image": the author's games ("my_games"), the sprite library's groups
// ("my_sprites") and the class pictures of one game ("sprites_for_game/" + its id), each without parameters;
// and the readers of their replies, which keep only what a browser can show and trace the rest.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/edits/Request.hpp"

namespace edits {

// The most frames a library sprite loads, and the most pictures of one game: the tags are four digits.
constexpr std::int32_t kMaxSpriteFrames = 10000;

struct OtherGame {
  std::int32_t id = 0;
  std::string name;
};

struct LibrarySprite {
  std::string label;
  std::string path;
  std::string prefix;
  // "/assets/sprites/" + the group's path + "/" + the sprite's path: the folder of its frames.
  std::string fullpath;
  // None when the reply's count is no whole number from 0 to kMaxSpriteFrames: the sprite loads nothing.
  std::optional<std::int32_t> count;
};

struct SpriteGroup {
  std::string label;
  std::string path;  // the folder under "/assets/sprites/", and the icon's name
  std::vector<LibrarySprite> sprites;
};

struct GameSprites {
  std::int32_t gid = 0;
  std::vector<std::int32_t> ecIds;
};

// The lists as the server first gave them in this run: a later browser builds from them without asking. Only
// replies are kept; after a failure the next browser asks again.
struct SpriteBrowserReplies {
  std::optional<std::vector<OtherGame>> games;
  std::optional<std::vector<SpriteGroup>> groups;
};

// The browser's one client: every reply reaches the two handlers.
std::shared_ptr<Request> spriteBrowserRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
void askMyGames(Request& request);
void askMySprites(Request& request);
void askSpritesForGame(Request& request, std::int32_t gameId);

// None for a reply that is no list. Records without a whole "id" of 1 or more or a text "name" are left out.
std::optional<std::vector<OtherGame>> otherGames(const platform::Dynamic& reply);
// None for a reply that is no list. Groups without a text "label" and "path" or a list "sprites" are left out,
// and so are sprites without a text "label", "path" and "prefix" or without a "count".
std::optional<std::vector<SpriteGroup>> spriteGroups(const platform::Dynamic& reply);
// None for a reply without a whole "gid" of 1 or more or an "ec_ids" list of at most kMaxSpriteFrames; ids
// that are no whole number of 1 or more are left out.
std::optional<GameSprites> gameSprites(const platform::Dynamic& reply);

// The tag of frame i, its number in four digits: "0000", "0001", …
std::string frameTag(std::int32_t i);

}  // namespace edits
