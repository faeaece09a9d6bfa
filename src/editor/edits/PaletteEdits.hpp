#pragma once
// The sprite editor's palette list: one request on "assets" for "palettes.json" (raw replies not traced), and
// the reader of its reply, which keeps only palettes a column can show and traces what it leaves out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/edits/Request.hpp"

namespace edits {

// Bounds of what the column shows: more palettes than a chooser can scroll through, longer names than its
// 132-pixel box holds, more colours than cells of at least one pixel fit into a column, are not palettes.
constexpr std::size_t kMaxPalettes = 256;
constexpr std::size_t kMaxPaletteNameChars = 64;
constexpr std::size_t kMaxPaletteColors = 256;

struct NamedPalette {
  std::string name;
  std::vector<std::uint32_t> colors;  // 0xFFRRGGBB: every palette colour is opaque
};

// The palette list's one client: every reply reaches the two handlers.
std::shared_ptr<Request> paletteRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
void askPalettes(Request& request);

// The palettes of a reply, in the reply's order: each field of each object of the list is a palette, its
// value a list of "RRGGBB" texts. None for a reply with nothing to read (null or an empty object, as an empty
// answer arrives) and for one that is no list. Records that are no objects, palettes whose value is no list,
// colours that are no six hexadecimal digits, and whatever passes the bounds above are left out, traced.
std::optional<std::vector<NamedPalette>> paletteList(const platform::Dynamic& reply);

// The colour of a palette text: "0xff" + six hexadecimal digits; none for any other text.
std::optional<std::uint32_t> paletteColor(const std::string& text);

}  // namespace edits
