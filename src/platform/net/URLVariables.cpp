/*
 * Keeps form fields as an ordered list and converts them to and from the percent-encoded query
 * form. Decoding splits the text before it unescapes the parts, and stores through set(), which
 * keeps names unique; encoding walks the list in order. Lookups are linear scans that compare
 * names exactly, case included.
 */
#include "platform/net/URLVariables.hpp"

#include <algorithm>

namespace platform::net {

namespace {

// Gives -1 for a character that is not a hexadecimal digit, which decodeComponent uses to tell a
// real escape from a stray percent sign.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool keptAsIs(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

URLVariables::URLVariables(std::string_view source) { decode(source); }

std::string URLVariables::encodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The unsigned copy keeps bytes above 0x7F from turning into negative table indexes: 0xE9
    // gives the digits at 14 and 9, so "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if (keptAsIs(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string URLVariables::decodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // An escape counts only when two hexadecimal digits follow: "%41" gives 4 * 16 + 1 = 65, "A",
  // while "%4" and "%zz" pass through unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void URLVariables::decode(std::string_view source) {
  std::size_t start = 0;
  // The bound includes source.size() so that an empty text or a trailing "&" gives one last empty
  // piece, which is skipped.
  while (start <= source.size()) {
    std::size_t end = source.find('&', start);
    if (end == std::string_view::npos) end = source.size();
    const std::string_view piece = source.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c". Unescaping
      // comes after the split, so an escaped "&" or "=" stays part of its name or value.
      const std::size_t eq = piece.find('=');
      if (eq == std::string_view::npos)
        set(decodeComponent(piece), "");
      else
        set(decodeComponent(piece.substr(0, eq)), decodeComponent(piece.substr(eq + 1)));
    }
    if (end == source.size()) break;
    start = end + 1;
  }
}

std::string URLVariables::toString() const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    // A field writes its "=" even when name and value are empty, so `out` is empty only before the
    // first field.
    if (!out.empty()) out.push_back('&');
    out += encodeComponent(name);
    out.push_back('=');
    out += encodeComponent(value);
  }
  return out;
}

void URLVariables::set(const std::string& name, std::string value) {
  for (auto& field : fields_) {
    if (field.first == name) {
      field.second = std::move(value);
      return;
    }
  }
  fields_.emplace_back(name, std::move(value));
}

std::optional<std::string> URLVariables::get(std::string_view name) const {
  for (const auto& field : fields_)
    if (field.first == name) return field.second;
  return std::nullopt;
}

bool URLVariables::has(std::string_view name) const { return get(name).has_value(); }

bool URLVariables::remove(std::string_view name) {
  const auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.first == name; });
  if (it == fields_.end()) return false;
  fields_.erase(it);
  return true;
}

}  // namespace platform::net
