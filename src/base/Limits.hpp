#pragma once
// Bounds on the sizes and counts a game's files may ask for. The game files are outside input, so every size
// or count read from them is checked against one of these before anything is allocated for it, and a refusal
// names the limit in its trace.
#include <cstdint>
#include <string>

namespace platform::dynamic {
class Dynamic;
}

namespace core::limits {

struct Limit {
  const char* name;  // as traced
  std::int64_t max;
  const char* what;  // what is counted, for the trace
};

// Cells a side of one entity class: each entity fills that many cells of its level's space map.
inline constexpr Limit CLASS_CELLS{"MAX_CLASS_CELLS", 64, "cells a side of an entity class"};
// The side of a class's placeholder picture, which is one cell of the game's (record-given) cell size.
inline constexpr Limit PLACEHOLDER_SIDE{"MAX_PLACEHOLDER_SIDE", 256, "pixels a side of a placeholder picture"};
// Pixels of a bitmap made for a class's frame or sprite sheet (4096 x 4096: 64 MB).
inline constexpr Limit BITMAP_PIXELS{"MAX_BITMAP_PIXELS", 4096LL * 4096LL, "pixels of a bitmap"};
// Animation frames of one entity class, over all its animations (an animation counts one at least).
inline constexpr Limit ANIMATION_FRAMES{"MAX_ANIMATION_FRAMES", 4096, "animation frames of an entity class"};
// Levels in one game record, and level entries read from it.
inline constexpr Limit LEVELS{"MAX_LEVELS", 10000, "levels in a game"};
// The game's cell size in pixels (its record's "gridSize"); below 1 every entity would stand at one point.
inline constexpr Limit CELL_SIZE{"MAX_CELL_SIZE", 1024, "pixels a side of a grid cell"};
// Gravity a game record may set, either way along each axis, in the game's own units (30 px/s² each).
inline constexpr Limit GRAVITY{"MAX_GRAVITY", 10000, "units of gravity"};
// Entity classes in one game record.
inline constexpr Limit CLASSES{"MAX_CLASSES", 20000, "entity classes in a game"};
// Entity records of one level: a level of 200,000 entities must play, with room for what its game adds to it,
// and no more, since every entity takes memory for the whole level.
inline constexpr Limit LEVEL_ENTITIES{"MAX_LEVEL_ENTITIES", 250000, "entities in a level"};
// Blocks of one behaviour graph.
inline constexpr Limit GRAPH_BLOCKS{"MAX_GRAPH_BLOCKS", 200000, "blocks in a behaviour graph"};
// Bytes of a local store file (the user's data folder): a game keeps a few numbers, texts and lists there, and
// 1 MiB holds some 100,000 numbers while it still reads and parses within a frame at start-up.
inline constexpr Limit STORE_BYTES{"MAX_STORE_BYTES", 1LL << 20, "bytes of a local store"};
// Players of one multiplayer session, this client among them, whatever the game's `max_players` says.
inline constexpr Limit SESSION_PLAYERS{"MAX_SESSION_PLAYERS", 64, "players in a session"};
// Spawns and spawn requests one peer may have taken in here in a second; the rest are refused.
inline constexpr Limit PEER_SPAWNS_PER_SECOND{"MAX_PEER_SPAWNS_PER_SECOND", 20, "spawns of one peer in a second"};
// Entities one peer's spawns and requests may keep alive here.
inline constexpr Limit PEER_ENTITIES{"MAX_PEER_ENTITIES", 64, "entities one peer keeps alive"};
// Bytes of one trace log file; the state folder keeps it and the file before it.
inline constexpr Limit TRACE_LOG_BYTES{"MAX_TRACE_LOG_BYTES", 4LL * 1024 * 1024, "bytes of a trace log file"};
// Links of one behaviour graph: a block's ports are few, so two a block on average is plenty.
inline constexpr Limit GRAPH_LINKS{"MAX_GRAPH_LINKS", 2 * GRAPH_BLOCKS.max, "links in a behaviour graph"};
// Glyphs of one bitmap font definition: every code of the Basic Multilingual Plane.
inline constexpr Limit FONT_GLYPHS{"MAX_FONT_GLYPHS", 65536, "glyphs of a bitmap font"};
// Bytes of one bitmap font definition, checked before it is parsed: room for the most glyphs, at 256 bytes each.
inline constexpr Limit FONT_DEFINITION_BYTES{"MAX_FONT_DEFINITION_BYTES", FONT_GLYPHS.max * 256,
                                             "bytes of a bitmap font definition"};

// Whether `value` is within the limit (and not negative); when it is not, traces what asked for it (`where`),
// the value and the limit by name.
bool within(const Limit& limit, std::int64_t value, const std::string& where);
// A list value cut to its first limit.max items, the room of the rest given back (a parsed file stays held by
// what it loads); anything else is left alone.
void cutList(const Limit& limit, const platform::dynamic::Dynamic& list);
// `value` cut to the limit (a value within it is kept as it is, for int32 ones); a cut is traced as by within.
std::int32_t bounded(const Limit& limit, std::int64_t value, const std::string& where);

}  // namespace core::limits
