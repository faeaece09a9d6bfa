/*
 * Turns a key code into the text shown for it: a fixed table is searched first, and a code without
 * an entry is taken as a character code and encoded as UTF-8.
 */
#include "input/KeyNames.hpp"

#include <algorithm>
#include <iterator>

#include "platform/system/Utf8.hpp"

namespace ui {

namespace {
struct KeyName {
  std::int32_t code;
  const char* name;
};
constexpr KeyName kKeyNames[] = {
    {-1, "Any"},       {8, "Backspace"},    {9, "Tab"},       {13, "Enter"},     {16, "Shift"},
    {17, "Control"},   {19, "Pause/Break"}, {20, "CapsLock"}, {27, "Esc"},       {32, "Spacebar"},
    {33, "PageUp"},    {34, "PageDown"},    {35, "End"},      {36, "Home"},      {37, "Left"},
    {38, "Up"},        {39, "Right"},       {40, "Down"},     {45, "Insert"},    {46, "Delete"},
    {144, "NumLock"},  {145, "ScrLk"},      {186, ";"},       {187, "="},        {188, ","},
    {189, "-"},        {190, "."},          {191, "/"},       {192, "`"},        {219, "["},
    {220, "\\"},       {221, "]"},          {222, "\""},
};
}  // namespace

std::string KeyNames::codeToString(std::int32_t code) {
  // Without this, code 0 would fall through to the encoder as a NUL character.
  if (code == 0) return "";
  const auto* found = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                   [code](const KeyName& k) { return k.code == code; });
  // The table goes first, so -1 gives "Any" before the negative check below can apply. Code 13
  // gives "Enter", while 65 has no entry and becomes "A".
  if (found != std::end(kKeyNames)) return found->name;
  // A code that is no character (negative, a surrogate, past U+10FFFF) shows as the replacement character.
  return platform::system::Utf8::encode(code < 0 ? platform::system::Utf8::kReplacement : static_cast<char32_t>(code));
}

}  // namespace ui
