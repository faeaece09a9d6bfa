#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/InteractiveObject.hpp"
#include "platform/text/TextFieldType.hpp"
#include "platform/text/TextFormat.hpp"
#include "platform/text/TextLineMetrics.hpp"

namespace platform::display {
class BitmapData;
class Stage;
}
namespace platform::events {
class Event;
class FocusEvent;
class KeyboardEvent;
class MouseEvent;
class TextEvent;
}  // namespace platform::events

namespace platform::text {

class TextLayout;

// A box of text: shown (DYNAMIC) or edited by the user (INPUT).
//
// The box is width × height (100 × 100 at start), not the text's bounds; the text sits inside a
// 2-pixel gutter. Character indices count code points of the UTF-8 text. Line breaks are "\n", "\r"
// or "\r\n"; with word wrap, lines also break at spaces.
//
// Editing: a focused INPUT field takes typed text ("textInput", unless a listener prevents it) and
// keys (backspace, delete, arrows, home/end, shift to select, ctrl+A/C/X/V, enter when multiline).
// Each user edit that changes the text sends one bubbling "change"; changes made by code send none.
// A selectable field takes the focus on mouse-down; dragging selects. The field's own handling is
// made of listeners on itself, added last in priority: removeAllEventListeners() removes it too.
class TextField : public display::InteractiveObject {
 public:
  // The most characters the user can bring into a field by typing or pasting (text set by code may be
  // longer); more is cut off and traced. Of a paste only the first 4 bytes per character are looked at.
  static constexpr int kMaxUserLength = 1 << 16;

  TextField();
  ~TextField() override;

  // --- text ---
  std::string get_text() const;
  // Replaces the text; every character takes the default format. The selection is clamped.
  void set_text(const std::string& utf8);
  std::string get_htmlText() const;
  void set_htmlText(const std::string& html);
  int get_length() const { return static_cast<int>(chars_.size()); }
  void appendText(const std::string& utf8);
  // Replaces characters [beginIndex, endIndex) (clamped) with the text, in the default format.
  void replaceText(int beginIndex, int endIndex, const std::string& utf8);
  void replaceSelectedText(const std::string& utf8);

  // --- formatting ---
  // The format new text takes; reading gives every field set. Setting merges the set fields.
  TextFormat get_defaultTextFormat() const { return defaultFormat_; }
  void set_defaultTextFormat(const TextFormat& format);
  // Applies the set fields of `format` to [beginIndex, endIndex); -1 for both means the whole text,
  // and only beginIndex means that one character. Paragraph fields apply to whole paragraphs.
  void setTextFormat(const TextFormat& format, int beginIndex = -1, int endIndex = -1);
  // The format of [beginIndex, endIndex): fields that differ within the range are unset.
  TextFormat getTextFormat(int beginIndex = -1, int endIndex = -1) const;
  std::uint32_t get_textColor() const { return defaultFormat_.color.value_or(0); }
  // The colour of the default format and of every character.
  void set_textColor(std::uint32_t rgb);

  // --- kind and behaviour ---
  TextFieldType get_type() const { return type_; }
  void set_type(TextFieldType t);
  bool get_selectable() const { return selectable_; }
  void set_selectable(bool v);
  bool get_multiline() const { return multiline_; }
  void set_multiline(bool v) { multiline_ = v; }
  bool get_wordWrap() const { return wordWrap_; }
  void set_wordWrap(bool v);
  TextFieldAutoSize get_autoSize() const { return autoSize_; }
  void set_autoSize(TextFieldAutoSize a);
  bool get_border() const { return border_; }
  void set_border(bool v);
  std::uint32_t get_borderColor() const { return borderColor_; }
  void set_borderColor(std::uint32_t rgb);
  bool get_background() const { return background_; }
  void set_background(bool v);
  std::uint32_t get_backgroundColor() const { return backgroundColor_; }
  void set_backgroundColor(std::uint32_t rgb);
  // Kept for callers; every face we draw with is a packaged one.
  bool get_embedFonts() const { return embedFonts_; }
  void set_embedFonts(bool v) { embedFonts_ = v; }
  bool get_displayAsPassword() const { return displayAsPassword_; }
  void set_displayAsPassword(bool v);
  // The most characters the user can type in; 0 is no limit. Text set by code may be longer.
  int get_maxChars() const { return maxChars_; }
  void set_maxChars(int v) { maxChars_ = v < 0 ? 0 : v; }
  // The characters the user may type (see TextRestrict); none allows all.
  const std::optional<std::string>& get_restrict() const { return restrict_; }
  void set_restrict(const std::optional<std::string>& spec);
  bool get_mouseWheelEnabled() const { return mouseWheelEnabled_; }
  void set_mouseWheelEnabled(bool v) { mouseWheelEnabled_ = v; }
  bool get_alwaysShowSelection() const { return alwaysShowSelection_; }
  void set_alwaysShowSelection(bool v);

  // --- measures of the laid-out text ---
  double get_textWidth() const;
  double get_textHeight() const;
  int get_numLines() const;
  std::string getLineText(int lineIndex) const;  // without its line break; "" outside
  int getLineOffset(int lineIndex) const;        // index of its first character; -1 outside
  int getLineLength(int lineIndex) const;        // characters, its break included; -1 outside
  TextLineMetrics getLineMetrics(int lineIndex) const;  // zeros outside
  // The line of a character; the caret position after the last character is on the last line.
  // -1 outside 0 … length.
  int getLineIndexOfChar(int charIndex) const;
  // Character under a point of the field's space; -1 where there is none.
  int getCharIndexAtPoint(double x, double y) const;
  int getLineIndexAtPoint(double x, double y) const;
  // The character's box in the field's space, none outside or for a line break.
  std::optional<geom::Rectangle> getCharBoundaries(int charIndex) const;

  // --- scrolling (lines counted from 1; scrollH in pixels) ---
  int get_scrollV() const;
  void set_scrollV(int line);
  int get_maxScrollV() const;
  // The last line shown whole (at least scrollV).
  int get_bottomScrollV() const;
  double get_scrollH() const;
  void set_scrollH(double pixels);
  double get_maxScrollH() const;

  // --- caret and selection ---
  int get_caretIndex() const { return caret_; }
  int get_selectionBeginIndex() const { return std::min(anchor_, caret_); }
  int get_selectionEndIndex() const { return std::max(anchor_, caret_); }
  // Selects [begin, end) (clamped); the caret goes to end.
  void setSelection(int beginIndex, int endIndex);

  // --- the box ---
  // Setting the size changes the box (never the scale); autoSize may change it again.
  double set_width(double v) override;
  double set_height(double v) override;
  double boxWidth() const;
  double boxHeight() const;

  // --- drawing ---
  // The box as drawn (background, selection, text, border; no caret), scaled by `scale`; cached until
  // something it shows changes.
  std::shared_ptr<display::BitmapData> rasterize(double scale = 1) const;
  // Whether the caret shows now: focused INPUT field, no selection, blink phase on.
  bool caretVisible() const;
  void render(render::RenderSession& session) const override;

  bool acceptsMouseFocus() const override { return type_ == TextFieldType::INPUT || selectable_; }
  void invalidate() override;

  // Runs `changes` and lays the text out once at its end rather than after each of them: for a run of
  // setters that reads nothing back (no size, line or scroll position) until it ends.
  template <class Fn>
  void changeAtOnce(Fn&& changes) {
    ++holds_;
    changes();
    if (--holds_ == 0 && heldChange_ != Held::none) {
      const Held held = heldChange_;
      heldChange_ = Held::none;
      if (held == Held::layout)
        settle();
      else
        settleBox();
    }
  }

 protected:
  bool ownBounds(geom::Rectangle& out, bool withStroke) const override;
  bool hitTestOwn(double localX, double localY, bool shapeFlag) const override;

 private:
  struct Cache;

  // Editing primitives.
  std::uint32_t formatIndex(const TextFormat& resolved);
  void compactFormats();
  void replaceRange(int begin, int end, const std::u32string& insert, std::uint32_t format);
  void changed();  // text, format or box changed: lay out again, redraw
  void resized();  // only the box changed (its height, its auto-size, its width without word wrap)
  void repaint();  // only the look changed
  // Lays the text out and settles what follows from it, the box (autoSize) and the scroll position,
  // at each change: reading a field never moves it.
  void settle();
  // After a change of the box alone: the lines stay as they are unless the fonts changed since they were laid
  // out, so only what follows from them is settled again.
  void settleBox();
  void fit();
  const TextLayout& layout() const;  // the settled layout
  bool hasFocus() const;
  void clampSelection();
  void scrollToCaret();

  // User input.
  void onKeyDown(events::KeyboardEvent& e);
  void onTextInput(events::TextEvent& e);
  void onMouseDown(events::MouseEvent& e);
  void onStageMouseMove(events::MouseEvent& e);
  void onStageMouseUp(events::MouseEvent& e);
  void onMouseWheel(events::MouseEvent& e);
  void onFocusIn(events::FocusEvent& e);
  void onFocusOut(events::FocusEvent& e);
  void stopDragging();
  // Types text at the selection as the user does (filters, maxChars); true when the text changed.
  bool userInsert(const std::u32string& text);
  bool userDelete(int begin, int end);
  void moveCaret(int index, bool extend);
  void sendChange();
  std::u32string filterTyped(const std::u32string& text) const;
  // Typed or pasted UTF-8 as code points: invalid bytes dropped (and traced), at most 4 bytes per
  // character of kMaxUserLength read.
  static std::u32string decodeTyped(std::string_view utf8);
  int wordLeft(int from) const;
  int wordRight(int from) const;

  std::u32string chars_;
  std::vector<std::uint32_t> formatOf_;  // per character, into formats_
  std::vector<TextFormat> formats_;      // resolved formats in use
  TextFormat defaultFormat_;             // resolved

  TextFieldType type_ = TextFieldType::DYNAMIC;
  TextFieldAutoSize autoSize_ = TextFieldAutoSize::NONE;
  bool selectable_ = true;
  bool multiline_ = false;
  bool wordWrap_ = false;
  bool border_ = false;
  bool background_ = false;
  std::uint32_t borderColor_ = 0x000000;
  std::uint32_t backgroundColor_ = 0xFFFFFF;
  bool embedFonts_ = false;
  bool displayAsPassword_ = false;
  int maxChars_ = 0;
  std::optional<std::string> restrict_;
  bool mouseWheelEnabled_ = true;
  bool alwaysShowSelection_ = false;

  double width_ = 100;
  double height_ = 100;
  int scrollV_ = 1;
  double scrollH_ = 0;
  int caret_ = 0;
  int anchor_ = 0;
  double caretResetAt_ = 0;  // the clock when the caret last moved; it blinks from there
  bool dragging_ = false;
  std::weak_ptr<display::Stage> dragStage_;  // where the drag listeners are, should the field leave it

  std::unique_ptr<Cache> cache_;
  // What the changes held back by changeAtOnce calls still need: nothing, the box settled, the text laid out.
  enum class Held { none, box, layout };
  int holds_ = 0;  // changeAtOnce calls running
  Held heldChange_ = Held::none;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace platform::text
