/*
 * Turns the pop-up's controls into coloured text in the canvas's edit buffer. Most handlers change
 * the bitmap label, the colour handler drops the cached filter, and they end in renderText, which
 * builds the buffer again from nothing. There the label is drawn white into a small bitmap,
 * coloured, and copied into place. The picture itself is touched only by commit, which close runs
 * once, while the dragger is still held. Fonts may arrive late, so the label's font events lead
 * back to renderText too.
 */
#include "editor/sprite/TextPanel.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/Limits.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/events/BuilderEvent.hpp"
#include "editor/pickers/Pickers.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/ColorMatrixFilter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::ComboBox;
using com::corvix::components::HUISlider;
using com::corvix::components::PushButton;
using com::corvix::components::TextArea;
using com::corvix::components::VBox;
using platform::events::Event;
using platform::events::Listener;

namespace {
constexpr core::limits::Limit kTextPanelChars{"MAX_TEXT_TOOL_CHARS", TextPanel::MAX_CHARS,
                                              "characters of the text tool's text"};
// Opaque white: the label draws its glyphs white and the colour filter alone gives them the chosen colour, so
// that a colour lands as picked (a tinted label under the filter would take each channel twice).
constexpr std::uint32_t kTextPanelGlyphColor = 0xFFFFFFFF;

using TextPanelHandler = void (TextPanel::*)(Event*);
// The panel owns the controls and they hold these listeners, so a strong pointer here would form a
// cycle and the panel would never be freed. The lock keeps the panel alive while its handler runs.
Listener textPanelListener(const std::shared_ptr<TextPanel>& panel, TextPanelHandler fn) {
  return Listener([weak = std::weak_ptr<TextPanel>(panel), fn](Event& event) {
    if (const auto held = weak.lock()) (held.get()->*fn)(&event);
  });
}

// Where the label draws in its own space, in whole pixels with one to spare around, cut to the buffer.
platform::geom::Rectangle textPanelLabelArea(const BitmapLabel& label, std::int32_t width, std::int32_t height) {
  const auto bounds = label.getBounds(&label);
  // Bounds that are empty or not finite give an empty area, which renderText takes as nothing to
  // draw. Casting such values to a bitmap size would be undefined.
  if (bounds.isEmpty() || !std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
      !std::isfinite(bounds.height))
    return {};
  // Bounds from 3.4 to 13.6 give a left edge of 3 - 1 = 2 and a right edge of 14 + 1 = 15. In a
  // buffer 12 wide the right edge is cut to 12, leaving a width of 10.
  const double left = std::max(0.0, std::floor(bounds.x) - 1), top = std::max(0.0, std::floor(bounds.y) - 1);
  const double right = std::min(double(width), std::ceil(bounds.x + bounds.width) + 1);
  const double bottom = std::min(double(height), std::ceil(bounds.y + bounds.height) + 1);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// Every pixel through the filter as applyFilter passes it. Clear pixels stay clear (the panel's matrix has no
// offsets) and a run of one colour, as the glyphs mostly are, is worked out once.
void textPanelFilter(platform::display::BitmapData& drawn, const platform::display::ColorMatrixFilter& filter) {
  // Zero can stand for "nothing worked out yet" because zero pixels are skipped before the
  // comparison, so the first coloured pixel always goes through the filter.
  std::uint32_t lastIn = 0, lastOut = 0;
  for (auto& pixel : drawn.mutablePixels()) {
    if (pixel == 0) continue;
    if (pixel != lastIn) {
      lastIn = pixel;
      lastOut = filter.apply(pixel);
      // A result with no alpha is stored as plain 0, whatever its colour channels hold, so that
      // clear pixels have a single form.
      if ((lastOut >> 24) == 0) lastOut = 0;
    }
    pixel = lastOut;
  }
}

// A slider laid out as the panel's two are: 220 × 32, both labels 8 down.
void textPanelSlider(HUISlider& slider, double min, double max, double value, double captionWidth) {
  slider.setSliderParams(min, max, value);
  slider.setSize(220, 32);
  if (const auto& caption = slider.get_captionLabel()) {
    caption->setSize(captionWidth, 32);
    caption->set_y(8);
  }
  if (const auto& readout = slider.get_valueLabel()) readout->set_y(8);
}
}  // namespace

std::shared_ptr<TextPanel> TextPanel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& container,
                                             const std::shared_ptr<platform::display::Sprite>& dragger,
                                             const std::shared_ptr<EditableBitmap2>& canvas, std::int32_t labelX,
                                             std::int32_t labelY) {
  auto panel = com::corvix::components::makeWidget<TextPanel>(container, 0, 0);
  panel->container = container;
  panel->dragger = dragger;
  panel->editableBitmap = canvas;
  panel->labelX = labelX;
  panel->labelY = labelY;
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(panel);
  panel->vBox = VBox::create(self, 10, 10);
  // Needs the canvas, the label position and vBox set above, since populate reads them and ends
  // with the first render. The OK button is made afterwards and so joins the box last.
  panel->populate();
  panel->okBtn = PushButton::create(panel->vBox, 0, 0, "OK", textPanelListener(panel, &TextPanel::close), 100, 32);
  panel->set_width(210);
  panel->set_height(290);
  panel->set_targetRect(platform::geom::Rectangle(100, 334, 32, 23));
  return panel;
}

TextPanel::TextPanel() : PopUp(100, 100, "", true, -1) {}

// Calls shared_from_this, so it can run only once a shared pointer owns the panel; that is why
// this work is not in the constructor. The controls join vBox in the order they are made here.
void TextPanel::populate() {
  const auto me = std::static_pointer_cast<TextPanel>(shared_from_this());
  labelValue = TextArea::create(vBox, 0, 0, DEFAULT_TEXT);
  labelValue->addEventListener(Event::CHANGE, textPanelListener(me, &TextPanel::update));
  labelValue->setSize(190, 64);
  if (const auto& field = labelValue->get_textField()) {
    field->addEventListener(platform::events::FocusEvent::FOCUS_IN, textPanelListener(me, &TextPanel::onTextFocus));
    field->addEventListener(platform::events::FocusEvent::FOCUS_OUT, textPanelListener(me, &TextPanel::onTextBlur));
  }

  textColor = ColorChooserEnhanced::create(vBox, true);
  // Set before the listener is added, so the starting colour does not come back through
  // updateColor.
  textColor->set_value(selectedColor);
  textColor->addEventListener(ColorChooserEnhanced::COLOR, Listener([weak = std::weak_ptr<TextPanel>(me)](Event& e) {
                                if (const auto held = weak.lock()) held->updateColor(e);
                              }));

  fontPicker = util::Pickers::buildFontPicker(vBox, std::string(DEFAULT_FONT));
  fontPicker->setSize(190, 32);
  fontPicker->addEventListener(Event::SELECT, textPanelListener(me, &TextPanel::pickedFont));
  fontPicker->set_numVisibleItems(7);

  // The handler is attached from the start, while bmLabel is still null. A call during the setup
  // below does no harm, because updateFontSize and renderText both test for the label.
  fontSize = HUISlider::create(vBox, 0, 0, "size", textPanelListener(me, &TextPanel::updateFontSize));
  textPanelSlider(*fontSize, FONT_SIZE_MIN, FONT_SIZE_MAX, FONT_SIZE_START, 30);
  kerning = HUISlider::create(vBox, 0, 0, "space", textPanelListener(me, &TextPanel::updateKerning));
  textPanelSlider(*kerning, SPACE_MIN, SPACE_MAX, 1, 38);

  // Made in the picker's font: a label made in the theme's would start loading that one, and a label ignores
  // another font while it loads.
  const auto preselected = fontPicker->get_selectedItem();
  const std::string* firstFont = preselected.textPtr();
  bmLabel = BitmapLabel::create(nullptr, labelX, labelY, "",
                                [weak = std::weak_ptr<TextPanel>(me)](const BitmapLabel::FontPtr&) {
                                  if (const auto held = weak.lock()) held->fontReadyCallback();
                                },
                                false, firstFont ? std::optional<std::string>(*firstFont) : std::nullopt);
  // If the label already has its text field, the slider takes over that field's spacing in place
  // of the 1 set above. If not, renderText later gives the slider's value to the field.
  if (bmLabel->bmTextField) kerning->set_value(bmLabel->bmTextField->get_letterSpacing());
  // Kept in a member because close must hand over this same listener to remove it.
  fontLoaded_ = textPanelListener(me, &TextPanel::onFontLoad);
  bmLabel->addEventListener(BitmapLabel::FONT_LOADED, fontLoaded_);
  bmLabel->set_color(kTextPanelGlyphColor);
  bmLabel->set_size(fontSize->get_value());
  pickedFont(nullptr);
  renderText();
}

// Each row makes one output channel from red, green, blue, alpha and an offset. For 0xFF804000 the
// factors are about 0.5 for red, 0.25 for green, 0 for blue and 1 for alpha, so an opaque white
// glyph pixel becomes 0xFF804000 and a half clear edge pixel stays half clear.
std::vector<double> TextPanel::colorMatrix(std::uint32_t color) {
  const double a = ((color >> 24) & 0xFF) / 255.0, r = ((color >> 16) & 0xFF) / 255.0,
               g = ((color >> 8) & 0xFF) / 255.0, b = (color & 0xFF) / 255.0;
  return {r, 0, 0, 0, 0, 0, g, 0, 0, 0, 0, 0, b, 0, 0, 0, 0, 0, a, 0};
}

void TextPanel::renderText() {
  if (!editableBitmap || !editableBitmap->bufferData) return;
  const auto& buffer = editableBitmap->bufferData;
  // Erased before the later returns, so a missing label or an empty area leaves an empty buffer
  // and not the previous text.
  editableBitmap->eraseBuffer();
  // Built on first use and after updateColor has dropped it; a change of text, font, size or
  // spacing uses it again.
  if (!filter) {
    filter = std::make_shared<platform::display::ColorMatrixFilter>(colorMatrix(static_cast<std::uint32_t>(selectedColor)));
    ++filtersBuilt;
  }
  if (!bmLabel) return;
  // A field the label made anew (another font) starts at its own spacing: the slider's is the one shown.
  if (const auto& field = bmLabel->bmTextField; field && kerning) {
    // Truncated toward zero just as in updateKerning: 2.7 gives 2 and -2.7 gives -2. The field
    // holds whole numbers, so comparing it with the raw slider value would force a new layout on
    // nearly every render.
    const auto spacing = static_cast<std::int32_t>(std::trunc(kerning->get_value()));
    if (field->get_letterSpacing() != spacing) {
      field->set_letterSpacing(spacing);
      relayout();
    }
  }
  // The buffer is clear but where the label draws, and the filter has no offsets, so clear pixels stay clear:
  // drawing and filtering the label's own area gives the whole buffer's result without passing over all of it
  // (a keystroke on a large picture stays within a frame).
  const auto area = textPanelLabelArea(*bmLabel, buffer->get_width(), buffer->get_height());
  if (area.isEmpty()) return;
  auto drawn = std::make_shared<platform::display::BitmapData>(static_cast<std::int32_t>(area.width),
                                                               static_cast<std::int32_t>(area.height), true, 0);
  // The matrix moves the area's corner to the small bitmap's origin. For an area at (12, 5), a
  // glyph pixel at (12, 5) lands on (0, 0), and copyPixels below puts it back at (12, 5).
  drawn->draw(std::static_pointer_cast<platform::display::DisplayObject>(bmLabel),
              platform::geom::Matrix(1, 0, 0, 1, -area.x, -area.y), std::nullopt, platform::display::BlendMode::NORMAL,
              std::nullopt, false);
  textPanelFilter(*drawn, *filter);
  rect = area;
  point = platform::geom::Point(area.x, area.y);
  buffer->copyPixels(drawn, drawn->get_rect(), point);
}

// The dragger's position is in screen pixels, so it is divided by the zoom and truncated toward
// zero: at zoom 4, an x of 10 gives 2 and -10 gives -2. Without a dragger the offset is 0.
void TextPanel::commit() {
  if (!editableBitmap) return;
  const double zoom = editableBitmap->get_zoom();
  const double x = dragger ? dragger->get_x() : 0, y = dragger ? dragger->get_y() : 0;
  editableBitmap->mergeBuffers(static_cast<std::int32_t>(std::trunc(x / zoom)),
                               static_cast<std::int32_t>(std::trunc(y / zoom)));
  editableBitmap->eraseBuffer();
}

void TextPanel::close(Event*) {
  // A second close would merge the buffer again over whatever the editor drew since.
  if (closed_) return;
  closed_ = true;
  // Leaving the parent may drop the last other reference to the panel; this one keeps it alive
  // until the event below has been sent.
  auto keep = shared_from_this();
  const auto parent = container.lock();
  if (parent && parent->contains(std::static_pointer_cast<platform::display::DisplayObject>(keep)))
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(keep));
  // Has to come before the dragger is let go, or the text would merge at offset 0.
  commit();
  container.reset();
  dragger.reset();
  // A font that finishes loading after this no longer runs onFontLoad on the closed panel.
  if (bmLabel) bmLabel->removeEventListener(BitmapLabel::FONT_LOADED, fontLoaded_);
  // Sent last, so a listener finds the text merged and the panel out of its container.
  dispatchEvent(std::make_shared<Event>(CLOSE));
}

// The placeholder is known only by its text, so typing exactly those words counts as having typed
// nothing, here and in labelText.
void TextPanel::onTextFocus(Event*) {
  if (labelValue && labelValue->get_text() == DEFAULT_TEXT) labelValue->set_text("");
}

void TextPanel::onTextBlur(Event*) {
  if (labelValue && labelValue->get_text().empty()) labelValue->set_text(DEFAULT_TEXT);
}

std::string TextPanel::labelText() const {
  if (!labelValue) return {};
  const std::string& text = labelValue->get_text();
  if (text == DEFAULT_TEXT) return {};
  // Counted in characters, not bytes: "é" is two bytes in UTF-8 but counts as one. The cut below
  // is by characters too, so it cannot split one in the middle.
  const auto length = platform::system::Utf8::length(text);
  if (static_cast<std::int64_t>(length) <= MAX_CHARS) return text;
  core::limits::bounded(kTextPanelChars, static_cast<std::int64_t>(length), "text tool");
  return platform::system::Utf8::sub(text, 0, static_cast<std::size_t>(MAX_CHARS));
}

void TextPanel::update(Event*) {
  if (!bmLabel) return;
  // This is either the whole input, a shorter beginning of it, or nothing for the placeholder.
  // Comparing byte sizes below is therefore enough to detect a cut, and the placeholder is left
  // out of that test so that it is not wiped from the input.
  const std::string text = labelText();
  // The input keeps no more than the label shows.
  if (labelValue && labelValue->get_text() != DEFAULT_TEXT && text.size() != labelValue->get_text().size())
    labelValue->set_text(text);
  bmLabel->set_text(text);
  relayout();
  renderText();
}

void TextPanel::updateColor(Event& event) {
  const auto* picked = dynamic_cast<const events::BuilderEvent*>(&event);
  // An event of another type or without a number leaves the present colour, filter and drawn text
  // as they are.
  if (!picked || !picked->data.isNumber()) {
    TRACE("text panel: a colour event without a colour, ignored");
    return;
  }
  const double value = picked->data.toNumber();
  if (!std::isfinite(value)) {
    TRACE("text panel: a colour that is no number, ignored");
    return;
  }
  // The steps keep the low 32 bits: 4294901760 (0xFFFF0000) is stored as -65536, the same bits.
  // Casting such a double straight to a signed 32-bit integer would be undefined.
  selectedColor = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
  filter.reset();
  renderText();
}

void TextPanel::updateFontSize(Event*) {
  if (bmLabel && fontSize) bmLabel->set_size(fontSize->get_value());
  renderText();
}

// If the label has no text field yet, nothing is lost: renderText compares the spacing again and
// applies the slider's value once there is one.
void TextPanel::updateKerning(Event*) {
  if (bmLabel && kerning && bmLabel->bmTextField) {
    bmLabel->bmTextField->set_letterSpacing(static_cast<std::int32_t>(std::trunc(kerning->get_value())));
    relayout();
  }
  renderText();
}

void TextPanel::pickedFont(Event*) {
  if (bmLabel && fontPicker) {
    // Kept in a local because the name pointer below refers into it. A selection that holds no
    // text leaves the font as it is.
    const auto item = fontPicker->get_selectedItem();
    if (const std::string* name = item.textPtr()) {
      bmLabel->set_fontName(*name);
      relayout();
    }
  }
  renderText();
}

void TextPanel::fontReadyCallback() { renderText(); }

void TextPanel::onFontLoad(Event*) {
  if (!bmLabel) return;
  bmLabel->draw();
  // A font picked while another was loading was not taken by the label: it is taken now.
  const auto item = fontPicker ? fontPicker->get_selectedItem() : platform::Dynamic();
  // If B is picked while A loads, A's arrival finds B selected and asks for it through pickedFont.
  // Once the label's name matches the picker's, this test fails and the chain ends with a plain
  // render.
  if (const std::string* name = item.textPtr(); name && *name != bmLabel->get_fontName()) return pickedFont(nullptr);
  renderText();
}

// The zoom changes only the label's own scale and position. textPanelLabelArea measures in the
// label's own space, so the area drawn into the buffer does not grow with the zoom.
void TextPanel::zoomUpdate(double zoom, std::int32_t x, std::int32_t y) {
  if (bmLabel) {
    bmLabel->set_scaleX(zoom);
    bmLabel->set_scaleY(zoom);
    bmLabel->set_x(x);
    bmLabel->set_y(y);
  }
  renderText();
}

void TextPanel::relayout() {
  if (bmLabel) bmLabel->set_size(bmLabel->get_size());
}

}  // namespace ui::imageeditor::v2
