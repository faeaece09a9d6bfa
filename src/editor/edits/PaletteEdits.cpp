/*
 * Fetches the colour palettes and turns the reply into named lists of colours. paletteList() walks
 * the reply's records, treats each field holding a list as one palette, and reads its entries
 * through paletteColor(). Bad or surplus entries are left out and counted, so one trace covers
 * each kind of problem and the rest of the reply stays usable.
 */
#include "editor/edits/PaletteEdits.hpp"

#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "platform/system/Utf8.hpp"

namespace edits {

using platform::Dynamic;

namespace palette_replies {
namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// A field name is any text the reader gave: one longer than the chooser shows is cut.
std::string paletteName(const std::string& field) {
  using platform::system::Utf8;
  // UTF-8 text never has more characters than bytes, so a name short enough in bytes passes
  // without its characters being counted.
  if (field.size() <= kMaxPaletteNameChars || Utf8::length(field) <= kMaxPaletteNameChars) return field;
  TRACE("ERROR - a palette name of " + std::to_string(Utf8::length(field)) + " characters, cut to " +
        std::to_string(kMaxPaletteNameChars));
  // Cuts by characters rather than bytes, so a multi-byte letter is not split.
  return Utf8::sub(field, 0, kMaxPaletteNameChars);
}

NamedPalette palette(const std::string& name, const Dynamic& value) {
  NamedPalette out{name, {}};
  std::size_t refused = 0;
  const std::size_t n = value.length();
  if (n > kMaxPaletteColors)
    TRACE("ERROR - palette " + quoted(name) + " has " + std::to_string(n) + " colours: the first " +
          std::to_string(kMaxPaletteColors) + " kept");
  // The limit applies to entries read, not colours kept, so a refused entry within it still uses
  // up a place.
  for (std::size_t i = 0; i < n && i < kMaxPaletteColors; ++i) {
    const Dynamic entry = value.at(i);
    const std::string* text = entry.textPtr();
    if (const auto color = text ? paletteColor(*text) : std::nullopt)
      out.colors.push_back(*color);
    else
      ++refused;
  }
  if (refused)
    TRACE("ERROR - " + std::to_string(refused) + " colours of palette " + quoted(name) +
          " that are no six hexadecimal digits, left out");
  return out;
}

}  // namespace
}  // namespace palette_replies

std::shared_ptr<Request> paletteRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  auto request = Request::create("assets", 0, {}, std::move(onSuccess), std::move(onFailure));
  request->client().verbose = false;
  return request;
}

void askPalettes(Request& request) { request.send("palettes.json"); }

// Takes exactly six hexadecimal digits in either case, without a leading "#": "ff8000" gives
// 0xFFFF8000.
std::optional<std::uint32_t> paletteColor(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t rgb = 0;
  for (const char c : text) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
    // Each digit moves the earlier ones up four bits, so "ff" goes from 0xF to 0xFF; six digits
    // fill the low 24 bits.
    rgb = rgb << 4 | digit;
  }
  // The top byte is the alpha, set to fully opaque.
  return 0xFF000000u | rgb;
}

// No value means there was no usable list at all; a reply that is an empty list gives an empty
// vector instead.
std::optional<std::vector<NamedPalette>> paletteList(const Dynamic& reply) {
  // Null and an object without fields count as no answer and are not traced, unlike other replies
  // of the wrong kind.
  if (reply.isNull() || (reply.isObject() && reply.fields().empty())) return std::nullopt;
  if (!reply.isList()) {
    TRACE("ERROR - the palette list is no list: " + std::string(Dynamic::kindName(reply.kind())) + ", refused");
    return std::nullopt;
  }
  std::vector<NamedPalette> palettes;
  std::size_t notRecords = 0, notLists = 0, over = 0;
  std::string firstNotList;
  for (std::size_t i = 0; i < reply.length(); ++i) {
    const Dynamic record = reply.at(i);
    if (!record.isObject()) {
      ++notRecords;
      continue;
    }
    for (const std::string& field : record.fields()) {
      const Dynamic value = record.field(field);
      if (!value.isList()) {
        // The count before the increment is tested, so only the first such field's name is kept
        // for the trace.
        if (notLists++ == 0) firstNotList = field;
        continue;
      }
      // Goes on after the limit only to count the surplus for the trace.
      if (palettes.size() == kMaxPalettes) {
        ++over;
        continue;
      }
      palettes.push_back(palette_replies::palette(palette_replies::paletteName(field), value));
    }
  }
  if (notRecords)
    TRACE("ERROR - " + std::to_string(notRecords) + " entries of the palette list that are no objects, left out");
  if (over)
    TRACE("ERROR - " + std::to_string(over) + " palettes past the first " + std::to_string(kMaxPalettes) +
          ", left out");
  if (notLists)
    TRACE("ERROR - " + std::to_string(notLists) + " palettes that are no list of colours (the first " +
          palette_replies::quoted(palette_replies::paletteName(firstNotList)) + "), left out");
  return palettes;
}

}  // namespace edits
