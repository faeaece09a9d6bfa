/*
 * An editable, selectable text field on the stage. The characters are kept as UTF-32 beside a
 * parallel array of indexes into a table of formats. Edits end in changed, which lays the text out
 * again; changes of the box end in resized and changes of looks in repaint, and each of them moves
 * a version number that tells rasterize its bitmap is old. Key, text and mouse listeners work
 * through userInsert, userDelete and moveCaret. CHANGE is sent by the key and text handlers after
 * an edit by the user, not by the setters.
 */
#include "platform/text/TextField.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/app/Clipboard.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/render/RenderSession.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/text/HtmlText.hpp"
#include "platform/text/TextLayout.hpp"
#include "platform/text/TextRasterizer.hpp"
#include "platform/text/TextRestrict.hpp"

namespace platform::text {

namespace {

using system::Utf8;

// Half a blink period: caretVisible shows the caret this long, then hides it as long.
constexpr double kBlinkMs = 530;
constexpr std::size_t kFormatTableLimit = 64;  // compact the table of formats past this many

// Browser-style key codes, as the stage delivers them.
enum Key : std::uint32_t {
  kBackspace = 8,
  kEnter = 13,
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46,
  kA = 65,
  kC = 67,
  kV = 86,
  kX = 88,
  kNumpadEnter = 108,
};

// The byte count is an upper bound for the number of characters, so the reserve covers the whole
// text.
std::u32string decode(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(Utf8::decode(utf8, pos));
  return out;
}

// Whether the text decodes to these characters.
bool sameChars(std::u32string_view chars, std::string_view utf8) {
  // Decodes as it compares, so nothing is allocated, and stops at the first difference. The last
  // test catches text that is only a prefix of the characters.
  std::size_t i = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++i)
    if (i >= chars.size() || chars[i] != Utf8::decode(utf8, pos)) return false;
  return i == chars.size();
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) Utf8::append(out, c);
  return out;
}

// Everything beyond ASCII counts as part of a word, non-ASCII punctuation included, so Ctrl with
// an arrow key runs over it.
bool isWordChar(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' || c > 0x7F;
}

// The character fields of a format, and its paragraph fields.
TextFormat characterPart(const TextFormat& f) {
  // Works by clearing, while paragraphPart works by copying. A paragraph field added to TextFormat
  // has to go into both lists, or setTextFormat would apply it to the bare character range.
  TextFormat c = f;
  c.align.reset();
  c.leftMargin.reset();
  c.rightMargin.reset();
  c.indent.reset();
  c.blockIndent.reset();
  c.leading.reset();
  c.bullet.reset();
  return c;
}

TextFormat paragraphPart(const TextFormat& f) {
  TextFormat p;
  p.align = f.align;
  p.leftMargin = f.leftMargin;
  p.rightMargin = f.rightMargin;
  p.indent = f.indent;
  p.blockIndent = f.blockIndent;
  p.leading = f.leading;
  p.bullet = f.bullet;
  return p;
}

// True when no field is set; setTextFormat then skips that part.
bool isEmpty(const TextFormat& f) { return f == TextFormat(); }

}  // namespace

// State derived from the field's own, kept behind a pointer so that const methods such as get_text
// and rasterize can refresh it.
struct TextField::Cache {
  TextLayout layout;  // always that of the current text, box and formats (see settle)
  std::string utf8;
  bool utf8Dirty = true;
  std::uint64_t version = 1;  // moves whenever anything drawn changes
  std::uint64_t fonts = 0;    // the font registry's generation the layout was made with
  std::shared_ptr<display::BitmapData> bitmap;
  // The version and scale the bitmap was drawn for; rasterize reuses it only when both still
  // match.
  std::uint64_t bitmapVersion = 0;
  double bitmapScale = 0;
};

TextField::TextField() : cache_(std::make_unique<Cache>()) {
  // Has to be set before settle below, which hands the default format to the layout.
  defaultFormat_ = TextFormat::defaults();
  // The field's own handling runs after every other listener at the field, so a listener can
  // still prevent typed text from going in.
  constexpr int kLast = std::numeric_limits<int>::min();
  addEventListener(events::KeyboardEvent::KEY_DOWN, events::Listener::method(this, &TextField::onKeyDown), false,
                   kLast);
  addEventListener(events::TextEvent::TEXT_INPUT, events::Listener::method(this, &TextField::onTextInput), false,
                   kLast);
  addEventListener(events::MouseEvent::MOUSE_DOWN, events::Listener::method(this, &TextField::onMouseDown), false,
                   kLast);
  addEventListener(events::MouseEvent::MOUSE_WHEEL, events::Listener::method(this, &TextField::onMouseWheel), false,
                   kLast);
  addEventListener(events::FocusEvent::FOCUS_IN, events::Listener::method(this, &TextField::onFocusIn), false, kLast);
  addEventListener(events::FocusEvent::FOCUS_OUT, events::Listener::method(this, &TextField::onFocusOut), false,
                   kLast);
  // Gives the field a valid layout from the start, as the getters read it without checking.
  settle();
}

// Defined here, where Cache is a complete type, because the unique_ptr needs that to delete it.
TextField::~TextField() = default;

// --- bookkeeping ---

void TextField::changed() {
  // For changes of characters, formats or anything else the lines depend on. While a hold is in
  // force the work is only noted in heldChange_, so several edits do not each pay for a layout.
  cache_->utf8Dirty = true;
  ++cache_->version;
  if (holds_ > 0)
    heldChange_ = Held::layout;
  else
    settle();
  setRenderDirty();
}

void TextField::resized() {
  // The text is the same, so the cached UTF-8 stays good. Under a hold std::max keeps a greater
  // change that was noted before.
  ++cache_->version;
  if (holds_ > 0)
    heldChange_ = std::max(heldChange_, Held::box);
  else
    settleBox();
  setRenderDirty();
}

void TextField::repaint() {
  // For changes that leave lines and box alone: moving the version is enough to have the bitmap
  // drawn again.
  ++cache_->version;
  setRenderDirty();
}

void TextField::invalidate() {
  changed();
  InteractiveObject::invalidate();
}

// Gives the index of an equal format, adding it if there is none. Adding to a full table compacts
// it first, which may renumber entries, so an index obtained earlier holds only until then. The
// limit is not a hard one: formats still in use stay, however many there are.
std::uint32_t TextField::formatIndex(const TextFormat& resolved) {
  for (std::size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i] == resolved) return static_cast<std::uint32_t>(i);
  if (formats_.size() >= kFormatTableLimit) {
    compactFormats();
    for (std::size_t i = 0; i < formats_.size(); ++i)
      if (formats_[i] == resolved) return static_cast<std::uint32_t>(i);
  }
  formats_.push_back(resolved);
  return static_cast<std::uint32_t>(formats_.size() - 1);
}

// Drops the formats no character uses and numbers the rest by first use. With three formats and
// the indexes {2, 2, 0}, format 2 becomes 0, format 0 becomes 1, the indexes become {0, 0, 1} and
// format 1 goes. An empty text empties the table.
void TextField::compactFormats() {
  // Every format in use and first used in table order (the usual case): the table is compact already.
  std::uint32_t used = 0;
  bool inOrder = true;
  // Here used is the number of distinct indexes met so far. A smaller index is a repeat, an equal
  // one is the next new format, and a greater one means that a format was skipped or comes out of
  // order.
  for (const auto fi : formatOf_) {
    if (fi == used) {
      ++used;
    } else if (fi > used) {
      inOrder = false;
      break;
    }
  }
  if (inOrder && used == formats_.size()) return;
  // The largest value marks a format that has no new index yet.
  std::vector<std::uint32_t> remap(formats_.size(), std::numeric_limits<std::uint32_t>::max());
  std::vector<TextFormat> kept;
  for (auto& fi : formatOf_) {
    if (remap[fi] == std::numeric_limits<std::uint32_t>::max()) {
      remap[fi] = static_cast<std::uint32_t>(kept.size());
      kept.push_back(formats_[fi]);
    }
    fi = remap[fi];
  }
  formats_ = std::move(kept);
}

// The one place that splices text. It keeps characters and format indexes the same length, and
// expects 0 <= begin <= end <= length, which the callers see to. Caret and anchor are left as they
// were, so the caller must set them afterwards.
void TextField::replaceRange(int begin, int end, const std::u32string& insert, std::uint32_t format) {
  const auto b = static_cast<std::size_t>(begin), e = static_cast<std::size_t>(end);
  chars_.replace(b, e - b, insert);
  formatOf_.erase(formatOf_.begin() + static_cast<std::ptrdiff_t>(b), formatOf_.begin() + static_cast<std::ptrdiff_t>(e));
  formatOf_.insert(formatOf_.begin() + static_cast<std::ptrdiff_t>(b), insert.size(), format);
  changed();
}

// Caret and anchor stand between characters, so the length itself is a valid position, after the
// last one.
void TextField::clampSelection() {
  int n = get_length();
  caret_ = std::clamp(caret_, 0, n);
  anchor_ = std::clamp(anchor_, 0, n);
}

// --- text ---

std::string TextField::get_text() const {
  // Encoded on demand and kept until changed marks it dirty, so repeated reads of the same text do
  // not encode it again.
  if (cache_->utf8Dirty) {
    cache_->utf8 = encode(chars_);
    cache_->utf8Dirty = false;
  }
  return cache_->utf8;
}

void TextField::set_text(const std::string& utf8) {
  std::uint32_t fi = formatIndex(defaultFormat_);
  // Equal text is not enough to return early: setting the text also puts every character back into
  // the default format, so the formats have to match too.
  bool same = sameChars(chars_, utf8) &&
              std::all_of(formatOf_.begin(), formatOf_.end(), [fi](std::uint32_t f) { return f == fi; });
  if (same) return;
  // Decoded into the field's own storage: a field whose text changes often allocates nothing.
  chars_.clear();
  chars_.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) chars_.push_back(Utf8::decode(utf8, pos));
  formatOf_.assign(chars_.size(), fi);
  compactFormats();
  clampSelection();
  changed();
}

std::string TextField::get_htmlText() const { return HtmlText::write(chars_, formatOf_, formats_, defaultFormat_); }

// The markup is applied on top of the default format, and the old text goes with its formats. The
// selection is only clamped, so it keeps its place where the new text is long enough.
void TextField::set_htmlText(const std::string& html) {
  auto runs = HtmlText::parse(html, defaultFormat_);
  chars_.clear();
  formatOf_.clear();
  for (const auto& run : runs) {
    std::u32string t = decode(run.text);
    // Asked for before the run's characters are added: a compaction in here renumbers the entries
    // of formatOf_ so far, and the index returned already fits the new numbering.
    std::uint32_t fi = formatIndex(run.format.resolved());
    chars_ += t;
    formatOf_.insert(formatOf_.end(), t.size(), fi);
  }
  compactFormats();
  clampSelection();
  changed();
}

void TextField::appendText(const std::string& utf8) { replaceText(get_length(), get_length(), utf8); }

// Indexes out of range are clamped and reversed ones swapped. The selection need not be the part
// replaced, so caret and anchor are moved along to stay with the text they stood at.
void TextField::replaceText(int beginIndex, int endIndex, const std::string& utf8) {
  int n = get_length();
  int b = std::clamp(beginIndex, 0, n), e = std::clamp(endIndex, 0, n);
  if (e < b) std::swap(b, e);
  // New text carries on the format of the text it joins.
  std::uint32_t fi = b > 0 ? formatOf_[static_cast<std::size_t>(b - 1)]
                     : b < n ? formatOf_[static_cast<std::size_t>(b)]
                             : formatIndex(defaultFormat_);
  std::u32string insert = decode(utf8);
  replaceRange(b, e, insert, fi);
  // A caret after the change moves with the text behind it.
  auto shift = [&](int& i) {
    // Replacing 1 to 3 of "abcdef" by "X" moves a caret at 5 to 4 and one at 2, inside the
    // replaced part, to 1. A caret at the end of the text moves along when text is appended.
    if (i >= e) i += static_cast<int>(insert.size()) - (e - b);
    else if (i > b) i = b;
  };
  shift(caret_);
  shift(anchor_);
  clampSelection();
}

// Unlike replaceText, this gives the new text the default format, and it leaves the caret behind
// that text with nothing selected.
void TextField::replaceSelectedText(const std::string& utf8) {
  int b = get_selectionBeginIndex(), e = get_selectionEndIndex();
  std::u32string insert = decode(utf8);
  replaceRange(b, e, insert, formatIndex(defaultFormat_));
  caret_ = anchor_ = b + static_cast<int>(insert.size());
}

// --- formats ---

void TextField::set_defaultTextFormat(const TextFormat& format) {
  // Only the fields set in the given format are taken over, and characters already in the field
  // keep their formats.
  defaultFormat_.merge(format);
  if (chars_.empty()) changed();  // an empty field's line height follows the default format
}

void TextField::setTextFormat(const TextFormat& format, int beginIndex, int endIndex) {
  int n = get_length();
  // Two values of -1 mean the whole text, and a begin index alone means that one character: 3 and
  // -1 cover 3 to 4. getTextFormat reads its arguments the same way.
  if (beginIndex == -1 && endIndex == -1) {
    beginIndex = 0;
    endIndex = n;
  } else if (endIndex == -1) {
    endIndex = beginIndex + 1;
  }
  int b = std::clamp(beginIndex, 0, n), e = std::clamp(endIndex, 0, n);
  if (b >= e) return;
  TextFormat chars = characterPart(format);
  TextFormat para = paragraphPart(format);
  std::unordered_map<std::uint32_t, std::uint32_t> remap;
  auto apply = [&](int from, int to, const TextFormat& part) {
    remap.clear();
    for (int i = from; i < to; ++i) {
      auto& fi = formatOf_[static_cast<std::size_t>(i)];
      auto it = remap.find(fi);
      if (it == remap.end()) {
        TextFormat merged = formats_[fi];
        merged.merge(part);
        it = remap.emplace(fi, formatIndex(merged)).first;
      }
      fi = it->second;
    }
  };
  // Character fields go to exactly the range asked for, paragraph fields below to whole
  // paragraphs.
  if (!isEmpty(chars)) apply(b, e, chars);
  if (!isEmpty(para)) {
    // Paragraph fields reach from the start of the first paragraph touched to the break that ends the last.
    int pb = b;
    while (pb > 0 && !TextLayout::isBreak(chars_[static_cast<std::size_t>(pb - 1)])) --pb;
    // Looks at the character before pe, so the break itself is taken in: in "ab\ncd" the range 0
    // to 1 grows to 0 to 3. A range that already ends behind a break does not grow into the next
    // paragraph.
    int pe = e;
    while (pe < n && !TextLayout::isBreak(chars_[static_cast<std::size_t>(pe - 1)])) ++pe;
    apply(pb, pe, para);
  }
  changed();
}

TextFormat TextField::getTextFormat(int beginIndex, int endIndex) const {
  int n = get_length();
  if (beginIndex == -1 && endIndex == -1) {
    beginIndex = 0;
    endIndex = n;
  } else if (endIndex == -1) {
    endIndex = beginIndex + 1;
  }
  int b = std::clamp(beginIndex, 0, n), e = std::clamp(endIndex, 0, n);
  if (n == 0) return defaultFormat_;
  // An empty range reports the character at its start, or the last character when it starts at the
  // end of the text.
  if (b >= e) {
    b = std::min(b, n - 1);
    e = b + 1;
  }
  // Starts from the first character's format and intersects it with the others in the range.
  TextFormat out = formats_[formatOf_[static_cast<std::size_t>(b)]];
  for (int i = b + 1; i < e; ++i) {
    auto fi = formatOf_[static_cast<std::size_t>(i)];
    // Neighbours with the same index add nothing to the intersection, so only the places where the
    // format changes cost a call.
    if (fi != formatOf_[static_cast<std::size_t>(i - 1)]) out.intersect(formats_[fi]);
  }
  return out;
}

// Recolours the table itself, which reaches every character without touching its index, and the
// default format, so that later text gets the colour as well.
void TextField::set_textColor(std::uint32_t rgb) {
  rgb &= 0xFFFFFF;
  defaultFormat_.color = rgb;
  for (auto& f : formats_) f.color = rgb;
  changed();
}

// --- properties ---

void TextField::set_type(TextFieldType t) {
  if (type_ == t) return;
  type_ = t;
  repaint();
}

void TextField::set_selectable(bool v) {
  if (selectable_ == v) return;
  selectable_ = v;
  // The selection collapses onto the caret, as the user could no longer change it.
  if (!v) anchor_ = caret_;
  repaint();
}

void TextField::set_wordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  changed();
}

void TextField::set_autoSize(TextFieldAutoSize a) {
  if (autoSize_ == a) return;
  autoSize_ = a;
  // Through resized, not repaint, because fit has to work out the box again.
  resized();
}

void TextField::set_border(bool v) {
  if (border_ == v) return;
  border_ = v;
  repaint();
}

void TextField::set_borderColor(std::uint32_t rgb) {
  borderColor_ = rgb & 0xFFFFFF;
  repaint();
}

void TextField::set_background(bool v) {
  if (background_ == v) return;
  background_ = v;
  repaint();
}

void TextField::set_backgroundColor(std::uint32_t rgb) {
  backgroundColor_ = rgb & 0xFFFFFF;
  repaint();
}

void TextField::set_displayAsPassword(bool v) {
  if (displayAsPassword_ == v) return;
  displayAsPassword_ = v;
  // The layout takes the password flag as input, so the lines have to be built again; a repaint
  // would not do.
  changed();
}

// Only stored: filterTyped applies it to what the user enters, and text set by the program is not
// filtered.
void TextField::set_restrict(const std::optional<std::string>& spec) { restrict_ = spec; }

void TextField::set_alwaysShowSelection(bool v) {
  alwaysShowSelection_ = v;
  repaint();
}

// --- layout ---

const TextLayout& TextField::layout() const { return cache_->layout; }

// Builds the lines from the current text, formats and width, then lets fit adjust the box and the
// scroll position. Whatever the layout takes as input here must end in changed when it is altered.
void TextField::settle() {
  Cache& c = *cache_;
  TextLayout::Input in;
  in.chars = &chars_;
  in.formatOf = &formatOf_;
  in.formats = &formats_;
  in.defaultFormat = &defaultFormat_;
  in.boxWidth = width_;
  in.wordWrap = wordWrap_;
  in.password = displayAsPassword_;
  c.layout.build(in);
  // Noted so that settleBox can tell that the fonts have changed since and the lines need building
  // again.
  c.fonts = Font::registryGeneration();
  fit();
}

void TextField::settleBox() {
  // The lines depend on the box's width only where they wrap, and on no other part of the box.
  if (wordWrap_ || cache_->fonts != Font::registryGeneration())
    settle();
  else
    fit();
}

// The order matters: an automatic size first settles the width, the lines are then aligned in that
// width, and the scroll limits come last, because they depend on both.
void TextField::fit() {
  Cache& c = *cache_;
  if (autoSize_ != TextFieldAutoSize::NONE) {
    const auto& lines = c.layout.lines();
    // An empty field still gets the height of its first line rather than the height of no text.
    double textH = chars_.empty() && !lines.empty() ? lines[0].ascent + lines[0].descent : c.layout.textHeight();
    height_ = textH + 2 * kGutter;
    if (!wordWrap_) {
      double newW = c.layout.contentWidth() + 2 * kGutter;
      double grow = newW - width_;
      width_ = newW;
      // Keeps the edge or middle the mode is named for in place: growing from 100 to 120 moves x
      // back by 20 for RIGHT and by 10 for CENTER.
      if (grow != 0 && autoSize_ == TextFieldAutoSize::RIGHT) InteractiveObject::set_x(get_x() - grow);
      if (grow != 0 && autoSize_ == TextFieldAutoSize::CENTER) InteractiveObject::set_x(get_x() - grow / 2);
    }
  }
  c.layout.align(width_);
  scrollV_ = std::clamp(scrollV_, 1, get_maxScrollV());
  scrollH_ = std::clamp(scrollH_, 0.0, get_maxScrollH());
}

double TextField::boxWidth() const { return width_; }

double TextField::boxHeight() const { return height_; }

// The value is the width as scaled, while width_ is in the field's own units: 200 at a scale of 2
// stores 100. At a scale of 0 it is taken as it is, a negative value becomes 0, and NaN or
// infinity is ignored.
double TextField::set_width(double v) {
  if (!std::isfinite(v)) return v;
  double s = std::abs(get_scaleX());
  double w = std::max(0.0, s > 0 ? v / s : v);
  if (w == width_) return v;
  width_ = w;
  resized();
  return v;
}

double TextField::set_height(double v) {
  if (!std::isfinite(v)) return v;
  double s = std::abs(get_scaleY());
  double h = std::max(0.0, s > 0 ? v / s : v);
  if (h == height_) return v;
  height_ = h;
  resized();
  return v;
}

bool TextField::ownBounds(geom::Rectangle& out, bool) const {
  out = {0, 0, width_, height_};
  return true;
}

// The whole box counts as hit, between the letters too. The right and bottom edges are outside.
bool TextField::hitTestOwn(double localX, double localY, bool) const {
  return localX >= 0 && localY >= 0 && localX < width_ && localY < height_;
}

double TextField::get_textWidth() const { return layout().textWidth(); }
double TextField::get_textHeight() const { return layout().textHeight(); }
int TextField::get_numLines() const { return static_cast<int>(layout().lines().size()); }

std::string TextField::getLineText(int lineIndex) const {
  const auto& lines = layout().lines();
  if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return "";
  const TextLine& l = lines[static_cast<std::size_t>(lineIndex)];
  return encode(std::u32string_view(chars_).substr(static_cast<std::size_t>(l.begin),
                                                    static_cast<std::size_t>(l.end - l.begin)));
}

int TextField::getLineOffset(int lineIndex) const {
  const auto& lines = layout().lines();
  if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return -1;
  return lines[static_cast<std::size_t>(lineIndex)].begin;
}

int TextField::getLineLength(int lineIndex) const {
  const auto& lines = layout().lines();
  if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return -1;
  const TextLine& l = lines[static_cast<std::size_t>(lineIndex)];
  // Measured to next and not to end, so it can be more than the number of characters getLineText
  // returns.
  return l.next - l.begin;
}

TextLineMetrics TextField::getLineMetrics(int lineIndex) const {
  const auto& lines = layout().lines();
  if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return {};
  const TextLine& l = lines[static_cast<std::size_t>(lineIndex)];
  return {l.x, l.width, l.height(), l.ascent, l.descent, l.leading};
}

int TextField::getLineIndexOfChar(int charIndex) const { return layout().lineOfChar(charIndex); }

// Gives -1 for a point outside the box, in the top gutter or below the last line. onMouseDown
// searches in its own way because a click there still has to place the caret.
int TextField::getLineIndexAtPoint(double x, double y) const {
  const auto& lines = layout().lines();
  if (lines.empty() || x < 0 || x > width_ || y < 0 || y > height_) return -1;
  // The first visible line is drawn one gutter below the top edge, so y equal to kGutter has to
  // land on that line's own y.
  double ly = y + (lines[static_cast<std::size_t>(scrollV_ - 1)].y - kGutter);
  for (std::size_t i = static_cast<std::size_t>(scrollV_ - 1); i < lines.size(); ++i)
    if (ly >= lines[i].y && ly < lines[i].y + lines[i].height()) return static_cast<int>(i);
  return -1;
}

int TextField::getCharIndexAtPoint(double x, double y) const {
  int li = getLineIndexAtPoint(x, y);
  if (li < 0) return -1;
  const TextLine& l = layout().lines()[static_cast<std::size_t>(li)];
  double lx = x + scrollH_ - l.x;
  for (int i = l.begin; i < l.end; ++i) {
    // charX holds the left edge of each character and one more entry for the right edge of the
    // last, hence the index one further on.
    double a = l.charX[static_cast<std::size_t>(i - l.begin)], b = l.charX[static_cast<std::size_t>(i - l.begin + 1)];
    if (lx >= a && lx < b) return i;
  }
  return -1;
}

std::optional<geom::Rectangle> TextField::getCharBoundaries(int charIndex) const {
  const auto& lay = layout();
  int li = lay.lineOfChar(charIndex);
  // There is no rectangle for a position behind the last character or, with the test below, for
  // one at or behind its line's end.
  if (li < 0 || charIndex >= get_length()) return std::nullopt;
  const TextLine& l = lay.lines()[static_cast<std::size_t>(li)];
  if (charIndex >= l.end) return std::nullopt;
  // The layout position that shows at the field's top edge; taking it off turns layout coordinates
  // into field coordinates.
  double top = lay.lines()[static_cast<std::size_t>(scrollV_ - 1)].y - kGutter;
  double a = l.charX[static_cast<std::size_t>(charIndex - l.begin)];
  double b = l.charX[static_cast<std::size_t>(charIndex - l.begin + 1)];
  return geom::Rectangle{l.x + a - scrollH_, l.y - top, b - a, l.ascent + l.descent};
}

// --- scrolling ---

int TextField::get_maxScrollV() const {
  // Finds the first line from which the rest of the text fits the view. Five lines of height 10 in
  // a view of 30 give 3, since 50 - 20 fits. The small margin absorbs rounding. A last line taller
  // than the view can still be scrolled to the top.
  const auto& lines = layout().lines();
  if (lines.empty()) return 1;
  const double view = height_ - 2 * kGutter;
  const TextLine& last = lines.back();
  const double bottom = last.y + last.ascent + last.descent;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (bottom - lines[i].y <= view + 1e-6) return static_cast<int>(i) + 1;
  return static_cast<int>(lines.size());
}

int TextField::get_scrollV() const { return scrollV_; }

void TextField::set_scrollV(int line) {
  int v = std::clamp(line, 1, get_maxScrollV());
  if (v == scrollV_) return;
  scrollV_ = v;
  repaint();
  // Sent only for a real change and after the new position is stored, so a listener that reads
  // scrollV gets the new value.
  dispatchEvent(std::make_shared<events::Event>(events::Event::SCROLL));
}

// The last line that shows whole, counted from 1. It is at least scrollV_, even when that line is
// itself taller than the view.
int TextField::get_bottomScrollV() const {
  const auto& lines = layout().lines();
  if (lines.empty()) return 1;
  const double view = height_ - 2 * kGutter;
  const double top = lines[static_cast<std::size_t>(scrollV_ - 1)].y;
  int bottom = scrollV_;
  for (std::size_t i = static_cast<std::size_t>(scrollV_); i < lines.size(); ++i) {
    if (lines[i].y + lines[i].ascent + lines[i].descent - top > view + 1e-6) break;
    bottom = static_cast<int>(i) + 1;
  }
  return bottom;
}

double TextField::get_scrollH() const { return scrollH_; }

void TextField::set_scrollH(double pixels) {
  if (!std::isfinite(pixels)) return;
  double v = std::clamp(pixels, 0.0, get_maxScrollH());
  if (v == scrollH_) return;
  scrollH_ = v;
  repaint();
  dispatchEvent(std::make_shared<events::Event>(events::Event::SCROLL));
}

double TextField::get_maxScrollH() const {
  const auto& lines = layout().lines();
  double right = 0;
  for (const auto& l : lines) right = std::max(right, l.x + l.width);
  // Leaves one gutter free to the right of the longest line, rounded up to whole pixels.
  return std::max(0.0, std::ceil(right + kGutter - width_));
}

// Moves the view as little as needed to show the caret. It reads the layout, so it has to run
// after an edit has been laid out and the caret set.
void TextField::scrollToCaret() {
  const auto& lay = layout();
  int li = lay.lineOfChar(caret_);
  if (li < 0) return;
  int oldV = scrollV_;
  double oldH = scrollH_;
  const auto& lines = lay.lines();
  if (li + 1 < scrollV_) scrollV_ = li + 1;
  // Down until the caret's line shows whole (or stands at the top, when it is taller than the view).
  const TextLine& target = lines[static_cast<std::size_t>(li)];
  const double bottom = target.y + target.ascent + target.descent, view = height_ - 2 * kGutter;
  const int maxV = get_maxScrollV();
  // With lines of height 10, a view of 30 and the caret on the fifth line, scrollV_ goes from 1 to
  // 3, where 50 - 20 fits, and stops.
  while (scrollV_ < li + 1 && scrollV_ < maxV && bottom - lines[static_cast<std::size_t>(scrollV_ - 1)].y > view + 1e-6)
    ++scrollV_;
  double cx = lay.caretX(caret_);
  if (cx - scrollH_ < kGutter) scrollH_ = std::max(0.0, cx - kGutter);
  if (cx - scrollH_ > width_ - kGutter) scrollH_ = std::clamp(cx - width_ + kGutter, 0.0, get_maxScrollH());
  // One event covers both directions, and a caret that was in view already sends none.
  if (oldV != scrollV_ || oldH != scrollH_) {
    repaint();
    dispatchEvent(std::make_shared<events::Event>(events::Event::SCROLL));
  }
}

// --- selection ---

void TextField::setSelection(int beginIndex, int endIndex) {
  int n = get_length();
  // The begin index becomes the anchor and the end index the caret, so a begin after the end gives
  // a selection that extends backwards.
  anchor_ = std::clamp(beginIndex, 0, n);
  caret_ = std::clamp(endIndex, 0, n);
  // Restarts the blink, so the caret shows at once in its new place. The other methods that move
  // it do the same.
  caretResetAt_ = system::Clock::now();
  repaint();
}

bool TextField::hasFocus() const {
  auto stage = findStage();
  return stage && stage->get_focus().get() == this;
}

bool TextField::caretVisible() const {
  if (type_ != TextFieldType::INPUT || caret_ != anchor_ || !hasFocus()) return false;
  double since = system::Clock::now() - caretResetAt_;
  // With 600 ms gone the caret is hidden, with 1100 ms it is 40 ms into the next period and shown.
  // A negative time, from a clock that went back, counts as shown.
  return since < 0 || std::fmod(since, 2 * kBlinkMs) < kBlinkMs;
}

// --- user input ---

void TextField::sendChange() { dispatchEvent(std::make_shared<events::Event>(events::Event::CHANGE, true)); }

// Cleans what the user types or pastes. Breaks become "\n", or vanish in a single-line field, and
// are not put to the restriction; control characters other than tab are dropped; the rest must
// pass the restriction, if one is set.
std::u32string TextField::filterTyped(const std::u32string& text) const {
  std::optional<TextRestrict> restrict;
  if (restrict_) restrict.emplace(*restrict_);
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (TextLayout::isBreak(c)) {
      if (!multiline_) continue;
      // Skips the "\r" and lets the "\n" after it go in by itself.
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;  // one break for "\r\n"
      out.push_back(U'\n');
      continue;
    }
    if ((c < 0x20 && c != U'\t') || c == 0x7F) continue;
    if (restrict && !restrict->allows(c)) continue;
    out.push_back(c);
  }
  return out;
}

std::u32string TextField::decodeTyped(std::string_view utf8) {
  // A character takes at most four bytes in UTF-8, so this bounds the work on a huge paste without
  // holding back text the length limit would have let in.
  constexpr std::size_t kMaxBytes = 4 * static_cast<std::size_t>(kMaxUserLength);
  if (utf8.size() > kMaxBytes) utf8 = utf8.substr(0, kMaxBytes);
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t dropped = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t at = pos;
    const char32_t c = Utf8::decode(utf8, pos);
    // A replacement character the text really holds takes three bytes; one that stands for bad bytes, one.
    if (c == Utf8::kReplacement && pos - at != 3) {
      ++dropped;
      continue;
    }
    out.push_back(c);
  }
  if (dropped != 0) TRACE("WARNING - TextField: " + std::to_string(dropped) + " bytes of invalid UTF-8 input dropped");
  return out;
}

// The common path of typing, the Enter key and pasting. Returns whether the text changed, which
// the callers use to decide about sending CHANGE.
bool TextField::userInsert(const std::u32string& typed) {
  if (type_ != TextFieldType::INPUT) return false;
  std::u32string text = filterTyped(typed);
  int b = get_selectionBeginIndex(), e = get_selectionEndIndex();
  // The selection is about to go, so its characters do not count: with a limit of 10, a full field
  // and 3 selected, kept is 7 and there is room for 3.
  const int kept = get_length() - (e - b);
  // Zero or less sets no limit of the field's own; the general limit below holds in either case.
  if (maxChars_ > 0) {
    int room = std::max(0, maxChars_ - kept);
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
  }
  if (const int room = std::max(0, kMaxUserLength - kept); static_cast<int>(text.size()) > room) {
    TRACE("WARNING - TextField: typed or pasted text cut to the field's limit of " + std::to_string(kMaxUserLength) +
          " characters");
    text.resize(static_cast<std::size_t>(room));
  }
  if (text.empty()) {
    // Nothing typeable: a selection stays, as the keys that typed nothing replaced nothing.
    return false;
  }
  replaceRange(b, e, text, formatIndex(defaultFormat_));
  // The caret has to be set before scrollToCaret, which scrolls to wherever it stands.
  caret_ = anchor_ = b + static_cast<int>(text.size());
  caretResetAt_ = system::Clock::now();
  scrollToCaret();
  return true;
}

bool TextField::userDelete(int begin, int end) {
  if (type_ != TextFieldType::INPUT) return false;
  int n = get_length();
  // Clamping lets callers pass an index one too far: Backspace at the start asks for -1 to 0,
  // which becomes an empty range, returns false and so sends no CHANGE.
  begin = std::clamp(begin, 0, n);
  end = std::clamp(end, 0, n);
  if (begin >= end) return false;
  // With nothing inserted the format index goes unused, so 0 will do even when the table is empty.
  replaceRange(begin, end, {}, 0);
  caret_ = anchor_ = begin;
  caretResetAt_ = system::Clock::now();
  scrollToCaret();
  return true;
}

// Clamps the index, so the arrow keys can ask for one step beyond either end. With extend the
// anchor stays, and the selection grows or shrinks.
void TextField::moveCaret(int index, bool extend) {
  caret_ = std::clamp(index, 0, get_length());
  if (!extend) anchor_ = caret_;
  caretResetAt_ = system::Clock::now();
  repaint();
  scrollToCaret();
}

// Skips what lies between words first and then the word: in "foo bar" it goes from 7 to 4, and
// from 4 to 0.
int TextField::wordLeft(int from) const {
  int i = from;
  while (i > 0 && !isWordChar(chars_[static_cast<std::size_t>(i - 1)])) --i;
  while (i > 0 && isWordChar(chars_[static_cast<std::size_t>(i - 1)])) --i;
  return i;
}

// Skips the word first and then the gap, so it stops at the start of the next word: in "foo bar"
// from 0 to 4.
int TextField::wordRight(int from) const {
  int n = get_length();
  int i = from;
  while (i < n && isWordChar(chars_[static_cast<std::size_t>(i)])) ++i;
  while (i < n && !isWordChar(chars_[static_cast<std::size_t>(i)])) ++i;
  return i;
}

void TextField::onTextInput(events::TextEvent& e) {
  // A listener that prevented the event has run before this one, given the priority set in the
  // constructor.
  if (e.isDefaultPrevented() || type_ != TextFieldType::INPUT) return;
  if (userInsert(decodeTyped(e.get_text()))) sendChange();
}

void TextField::onKeyDown(events::KeyboardEvent& e) {
  // A selectable field that takes no input still handles moving, selecting and copying; the
  // editing keys test for input themselves.
  if (type_ != TextFieldType::INPUT && !selectable_) return;
  if (e.get_altKey()) return;
  const bool ctrl = e.get_ctrlKey(), shift = e.get_shiftKey();
  const bool input = type_ == TextFieldType::INPUT;
  const int b = get_selectionBeginIndex(), en = get_selectionEndIndex();
  const bool hasSelection = b != en;
  const auto& lay = layout();
  switch (e.get_keyCode()) {
    case kLeft:
      // A plain arrow key with a selection goes to its near edge instead of one step from the
      // caret.
      if (!shift && hasSelection && !ctrl) moveCaret(b, false);
      else moveCaret(ctrl ? wordLeft(caret_) : caret_ - 1, shift);
      break;
    case kRight:
      if (!shift && hasSelection && !ctrl) moveCaret(en, false);
      else moveCaret(ctrl ? wordRight(caret_) : caret_ + 1, shift);
      break;
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown: {
      int li = lay.lineOfChar(caret_);
      if (li < 0) break;
      // A page is the number of lines that show whole, and at least one, so the key moves even in
      // a very low field.
      int page = std::max(1, get_bottomScrollV() - get_scrollV() + 1);
      int step = e.get_keyCode() == kUp ? -1 : e.get_keyCode() == kDown ? 1 : e.get_keyCode() == kPageUp ? -page : page;
      int target = li + step;
      int last = static_cast<int>(lay.lines().size()) - 1;
      // Beyond the first or last line the caret goes to the start or end of the text instead of
      // staying put.
      if (target < 0) moveCaret(0, shift);
      else if (target > last) moveCaret(get_length(), shift);
      else moveCaret(lay.caretAt(target, lay.caretX(caret_)), shift);
      break;
    }
    case kHome: {
      int li = lay.lineOfChar(caret_);
      moveCaret(ctrl || li < 0 ? 0 : lay.lines()[static_cast<std::size_t>(li)].begin, shift);
      break;
    }
    case kEnd: {
      int li = lay.lineOfChar(caret_);
      if (ctrl || li < 0) {
        moveCaret(get_length(), shift);
      } else {
        const TextLine& l = lay.lines()[static_cast<std::size_t>(li)];
        // The end of a wrapped line is before its trailing space, so the caret stays on the line.
        int end = l.end;
        // Equal next and end with a line below mean the line was wrapped, not broken. If it covers
        // 0 to 6, with the space at 5, the caret goes to 5, as 6 already begins the next line.
        if (l.next == l.end && l.end > l.begin && li + 1 < static_cast<int>(lay.lines().size())) --end;
        moveCaret(end, shift);
      }
      break;
    }
    case kBackspace:
      if (!input) break;
      if (hasSelection ? userDelete(b, en) : userDelete(ctrl ? wordLeft(caret_) : caret_ - 1, caret_)) sendChange();
      break;
    case kDelete:
      if (!input) break;
      if (hasSelection ? userDelete(b, en) : userDelete(caret_, ctrl ? wordRight(caret_) : caret_ + 1)) sendChange();
      break;
    case kEnter:
    case kNumpadEnter:
      if (input && multiline_ && userInsert(U"\n")) sendChange();
      break;
    case kA:
      if (ctrl) {
        // Set directly and not through moveCaret, so selecting everything does not scroll the view
        // to the end.
        anchor_ = 0;
        caret_ = get_length();
        repaint();
      }
      break;
    case kC:
      // A password field does not give its text to the clipboard, neither here nor on cutting.
      if (ctrl && hasSelection && !displayAsPassword_)
        app::Clipboard::setText(encode(std::u32string_view(chars_).substr(static_cast<std::size_t>(b),
                                                                           static_cast<std::size_t>(en - b))));
      break;
    case kX:
      if (ctrl && input && hasSelection && !displayAsPassword_) {
        // Copied before the deletion, which changes the characters that b and en refer to.
        app::Clipboard::setText(encode(std::u32string_view(chars_).substr(static_cast<std::size_t>(b),
                                                                           static_cast<std::size_t>(en - b))));
        if (userDelete(b, en)) sendChange();
      }
      break;
    case kV:
      if (ctrl && input) {
        std::string pasted = app::Clipboard::getText();
        if (!pasted.empty() && userInsert(decodeTyped(pasted))) sendChange();
      }
      break;
    default:
      break;
  }
}

void TextField::onMouseDown(events::MouseEvent& e) {
  if (!selectable_ && type_ != TextFieldType::INPUT) return;
  const auto& lay = layout();
  const auto& lines = lay.lines();
  if (lines.empty()) return;
  double top = lines[static_cast<std::size_t>(scrollV_ - 1)].y - kGutter;
  double ly = e.get_localY() + top;
  // The last line is the fallback, so a click below the text lands there, and one above the
  // visible text takes the first line whose bottom lies below it.
  int li = static_cast<int>(lines.size()) - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ly < lines[i].y + lines[i].height()) {
      li = static_cast<int>(i);
      break;
    }
  }
  moveCaret(lay.caretAt(li, e.get_localX() + scrollH_), e.get_shiftKey());
  if (auto stage = findStage(); stage && !dragging_) {
    // The listeners go on the stage so that a drag goes on when the pointer leaves the field. The
    // flag keeps a second press from starting another drag, and the stage is remembered so that
    // they come off the same one.
    dragging_ = true;
    dragStage_ = stage;
    stage->addEventListener(events::MouseEvent::MOUSE_MOVE, events::Listener::method(this, &TextField::onStageMouseMove));
    stage->addEventListener(events::MouseEvent::MOUSE_UP, events::Listener::method(this, &TextField::onStageMouseUp));
  }
}

void TextField::onStageMouseMove(events::MouseEvent& e) {
  if (!dragging_) return;
  // The event comes from the stage, so its position has to be converted into the field's
  // coordinates first.
  geom::Point local = globalToLocal({e.get_stageX(), e.get_stageY()});
  const auto& lay = layout();
  const auto& lines = lay.lines();
  if (lines.empty()) return;
  double ly = local.y + lines[static_cast<std::size_t>(scrollV_ - 1)].y - kGutter;
  int li = static_cast<int>(lines.size()) - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ly < lines[i].y + lines[i].height()) {
      li = static_cast<int>(i);
      break;
    }
  }
  // Extends from the anchor the press has set. The scrolling in moveCaret lets a drag beyond the
  // edge bring more text into view.
  moveCaret(lay.caretAt(li, local.x + scrollH_), true);
}

void TextField::onStageMouseUp(events::MouseEvent&) { stopDragging(); }

void TextField::stopDragging() {
  // Reached from both the mouse release and the loss of focus, so a call without a drag has to do
  // nothing.
  if (!dragging_) return;
  dragging_ = false;
  // The stage may be gone by now, and its listeners with it; then there is nothing to remove.
  if (auto stage = dragStage_.lock()) {
    stage->removeEventListener(events::MouseEvent::MOUSE_MOVE,
                               events::Listener::method(this, &TextField::onStageMouseMove));
    stage->removeEventListener(events::MouseEvent::MOUSE_UP, events::Listener::method(this, &TextField::onStageMouseUp));
  }
}

void TextField::onMouseWheel(events::MouseEvent& e) {
  if (!mouseWheelEnabled_ || e.get_delta() == 0) return;
  set_scrollV(get_scrollV() - e.get_delta());
}

void TextField::onFocusIn(events::FocusEvent&) {
  caretResetAt_ = system::Clock::now();
  // Whether the selection shows can depend on focus, so gaining or losing it makes the bitmap out
  // of date.
  repaint();
}

void TextField::onFocusOut(events::FocusEvent&) {
  stopDragging();
  repaint();
}

// --- drawing ---

std::shared_ptr<display::BitmapData> TextField::rasterize(double scale) const {
  // Draws everything but the caret. The bitmap is reused as long as version and scale match, so
  // whatever goes into the parameters below has to move the version when it changes.
  const TextLayout& lay = layout();
  Cache& c = *cache_;
  if (c.bitmap && c.bitmapVersion == c.version && c.bitmapScale == scale) return c.bitmap;
  TextRasterParams p;
  p.width = width_;
  p.height = height_;
  p.scale = scale;
  p.background = background_;
  p.backgroundColor = backgroundColor_;
  p.border = border_;
  p.borderColor = borderColor_;
  // scrollV_ counts lines from 1, the rasterizer's first line from 0.
  p.firstLine = scrollV_ - 1;
  p.scrollH = scrollH_;
  p.showSelection = selectable_ && (alwaysShowSelection_ || hasFocus());
  p.selectionBegin = get_selectionBeginIndex();
  p.selectionEnd = get_selectionEndIndex();
  c.bitmap = rasterizeText(lay, p);
  c.bitmapVersion = c.version;
  c.bitmapScale = scale;
  return c.bitmap;
}

void TextField::render(render::RenderSession& session) const {
  const TextLayout& lay = layout();
  geom::Matrix m = session.matrix();
  // Drawn at the size it shows, so scaled text stays sharp; the scale is quantised so that a
  // tween of the scale does not rasterise every frame.
  double sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
  double scale = std::max(sx, sy);
  // Rounded up to the next quarter and kept between 0.25 and 8: 1.3 becomes 1.5. A zero or
  // non-finite scale falls back to 1, as it is divided by below.
  scale = scale > 0 && std::isfinite(scale) ? std::clamp(std::ceil(scale * 4) / 4, 0.25, 8.0) : 1;
  const bool plain = std::abs(m.b) < 1e-6 && std::abs(m.c) < 1e-6 && std::abs(sx - scale) < 1e-6 &&
                     std::abs(sy - scale) < 1e-6;
  // Without rotation or skew, and at exactly the bitmap's scale, the bitmap maps pixel to pixel.
  // It is then placed on whole pixels and drawn without smoothing, which would only blur it.
  if (plain) {
    m.tx = std::round(m.tx);
    m.ty = std::round(m.ty);
  }
  render::DrawStyle style = session.style();
  style.smoothing = !plain;
  if (auto bitmap = rasterize(scale)) {
    // Shrinks the bitmap back to the field's own units before the session's matrix scales it to
    // the size it shows at.
    geom::Matrix toTarget(1 / scale, 0, 0, 1 / scale, 0, 0);
    toTarget.concat(m);
    session.drawBitmap(*bitmap, toTarget, style);
  }
  // Drawn over the bitmap and not into it, so a blink does not have the text rasterised again.
  if (caretVisible()) {
    const auto& lines = lay.lines();
    int li = lay.lineOfChar(caret_);
    if (li >= 0 && !lines.empty()) {
      const TextLine& l = lines[static_cast<std::size_t>(li)];
      double top = l.y - (lines[static_cast<std::size_t>(scrollV_ - 1)].y - kGutter);
      double x = std::floor(lay.caretX(caret_) - scrollH_);
      // A caret that is scrolled out of the box is left out, as this rectangle is drawn apart from
      // the bitmap and would show outside the field.
      if (top < height_ && top + l.ascent + l.descent > 0 && x >= 0 && x < width_) {
        // The caret takes the colour of the character before it, at the start of the text that of
        // the first character, and in an empty field that of the default format.
        std::uint32_t color = caret_ > 0 ? lay.styleOf(caret_ - 1).color
                              : caret_ < get_length() ? lay.styleOf(caret_).color
                                                      : defaultFormat_.color.value_or(0);
        session.fillRect({x, top, 1, l.ascent + l.descent}, 0xFF000000u | color, m, session.style());
      }
    }
  }
}

}  // namespace platform::text
