/*
 * Shows text on the game screen through a bitmap label and lets signals change its text, opacity
 * and position. Setters store a value and copy it to the label if there is one; createComponent()
 * applies them all to a new label. The text field may be missing at first, so an early opacity
 * waits in `pendingAlpha` until fontReadyCallback(). Signals leave the settings alone, and reset()
 * returns to them. The static `bmLabelCache` is shared by all blocks of this type:
 * createComponent() adds to it and destroyComponent() removes.
 */
#include "logic/hud/Label.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/LiveMode.hpp"
#include "logic/TaggedValue.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"

REGISTER_NODE("logic.hud.Label", logic::hud::Label)

namespace logic::hud {

using platform::Dynamic;

std::vector<std::shared_ptr<ui::BitmapLabel>> Label::bmLabelCache;

namespace {

// The static list holds shared pointers, so its labels would stay alive past a reset if it were
// not emptied.
const platform::system::ResetRegistration resetOfLabelCache{"logic::hud::Label", [] { Label::bmLabelCache.clear(); }};

NodeSetup labelSetup() {
  return NodeSetup{.name = "Label",
                   .iconName = "font.png",
                   .inputCount = 4,
                   .outputCount = 4,
                   .inputNames = {"value", "alpha", "x", "y"},
                   .outputNames = {"out", "out", "out", "out"},
                   .passIndices = {true, true, true, true, true},
                   .inputTypes = {tagged::TEXT, tagged::NUMBER, tagged::NUMBER, tagged::NUMBER, tagged::NUMBER}};
}

// What a "value" signal shows: its text (an empty one too), else its list joined, else its number.
std::string shownText(const SignalNum& num, const SignalStr& str, const SignalList& list) {
  if (str) return *str;
  if (list) return tagged::joined(Dynamic(list));
  return tagged::textOf(num, std::nullopt);
}

}  // namespace

Label::Label(const EntityClassPtr& entityClass, const Dynamic& record) : UINode(entityClass, record, labelSetup()) {
  // Set before serializable(), so that a restored colour replaces the random one.
  set_textColor(static_cast<std::int32_t>(assets::Image::randomColorUint()));
  serializable(record, {"text", "textColor", "fontName", "scale", "borderStyle", "borderColor", "borderSize",
                        "textAlign", "maxWidth", "version"});
  // Filled in after the restore, because scaleFactor() reads a missing name as empty text, not as
  // the default font, and would choose the factor for the wrong name.
  if (!_fontName) _fontName = std::string(DEFAULT_FONT);
  set_status(_initialText);
  // Needs the restored `version`: blocks saved as version 0 or 1 keep the output type they were
  // set up with, and from 2 on the first output is typed as text.
  if (version > 1) setPortTypes(tagged::TEXT, {outputAt(0)});
}

const NodePropertyTable& Label::properties() const {
  static const NodePropertyTable table = PropertyTable<Label>(Node::baseProperties())
                                             .accessor("text", &Label::get_text, &Label::set_text)
                                             .accessor("textColor", &Label::get_textColor, &Label::set_textColor)
                                             .accessor("fontName", &Label::get_fontName, &Label::set_fontName)
                                             .accessor("scale", &Label::get_scale, &Label::set_scale)
                                             .accessor("borderStyle", &Label::get_borderStyle, &Label::set_borderStyle)
                                             .accessor("borderColor", &Label::get_borderColor, &Label::set_borderColor)
                                             .accessor("borderSize", &Label::get_borderSize, &Label::set_borderSize)
                                             .accessor("textAlign", &Label::get_textAlign, &Label::set_textAlign)
                                             .accessor("maxWidth", &Label::get_maxWidth, &Label::set_maxWidth)
                                             .accessor("version", &Label::get_savedVersion, &Label::set_savedVersion)
                                             .table();
  return table;
}

Dynamic Label::get_savedVersion() const { return Dynamic(version); }

Dynamic Label::set_savedVersion(const Dynamic& value) {
  // A missing key is version 0; anything but a number is traced and read as 0 too.
  if (!value.isNull() && !(value.isNumber() && std::isfinite(value.toNumber())))
    TRACE(toString() + ": version " + platform::dynamic::Json::stringify(value) + " is not a number, read as 0");
  version = value.isNumber() ? intOf(value.toNumber()) : 0;
  return value;
}

std::shared_ptr<ui::BitmapLabel> Label::label() const { return std::dynamic_pointer_cast<ui::BitmapLabel>(comp); }

// Fonts listed in `deprecatedFonts` have a factor of their own, so the same `_scale` can give a
// different size after a change of font. The build and set_scale() both multiply by this.
double Label::scaleFactor() const {
  const auto font = _fontName.value_or("");
  const bool old = std::find(deprecatedFonts.begin(), deprecatedFonts.end(), font) != deprecatedFonts.end();
  return old ? kDeprecatedScaleFactor : kScaleFactor;
}

// --- settings ---

std::optional<std::string> Label::set_text(const std::optional<std::string>& value) {
  // This is the text that reset() goes back to. evaluate() writes to the label directly instead of
  // calling this setter, so a signal never replaces it.
  _initialText = value;
  if (const auto shown = label()) shown->set_text(value.value_or(""));
  set_status(value);
  return value;
}

std::int32_t Label::set_textColor(std::int32_t value) {
  _textColor = static_cast<std::uint32_t>(value);
  if (const auto shown = label()) shown->set_color(_textColor);
  return value;
}

std::int32_t Label::set_borderColor(std::int32_t value) {
  _borderColor = value;
  if (const auto shown = label()) shown->set_borderColor(static_cast<std::uint32_t>(value));
  return value;
}

std::optional<std::string> Label::set_borderStyle(const std::optional<std::string>& value) {
  _borderStyle = value;
  if (const auto shown = label()) shown->set_borderStyle(value.value_or(""));
  return value;
}

std::int32_t Label::set_borderSize(std::int32_t value) {
  _borderSize = value;
  if (const auto shown = label()) shown->set_borderSize(value);
  return value;
}

std::optional<std::string> Label::set_fontName(const std::optional<std::string>& value) {
  _fontName = value;
  if (const auto shown = label()) {
    shown->set_fontName(value.value_or(DEFAULT_FONT));
    set_scale(_scale);  // the scale factor may have changed with the font
  }
  return value;
}

std::int32_t Label::set_scale(std::int32_t value) {
  _scale = value;
  if (const auto shown = label()) shown->set_size(_scale * scaleFactor());
  return value;
}

std::string Label::set_textAlign(const std::string& value) {
  _textAlign = value;
  if (const auto shown = label()) shown->set_textAlign(value);
  return value;
}

std::int32_t Label::set_maxWidth(std::int32_t value) {
  _maxWidth = value;
  if (const auto shown = label()) shown->set_maxWidth(value);
  return value;
}

// --- the component ---

void Label::createComponent() {
  const auto font = _fontName.value_or(DEFAULT_FONT);
  // The callback holds the block weakly: the label may outlive it in a layer until the class removes it.
  std::weak_ptr<Node> weak = weak_from_this();
  // Once the block is gone the lock gives null and a late font does nothing. The cast is sound
  // because the pointer was taken from this very Label. weak_from_this() is empty until a shared
  // pointer owns the block, so createComponent() must not be called from the constructor.
  auto ready = [weak](const std::shared_ptr<bitmapFont::BitmapFont>& loaded) {
    if (auto self = weak.lock()) static_cast<Label&>(*self).fontReadyCallback(loaded);
  };
  // Named at once, so a label never starts loading the theme's font it does not show.
  auto made = ui::BitmapLabel::create(nullptr, 0, 0, _initialText.value_or(""), ready, false, font);
  made->set_fontName(font);
  made->set_buttonMode(true);
  made->set_mouseEnabled(true);
  made->set_mouseChildren(true);
  made->set_color(_textColor);
  made->set_borderStyle(_borderStyle.value_or(""));
  made->set_borderColor(static_cast<std::uint32_t>(_borderColor));
  made->set_borderSize(_borderSize);
  made->set_size(_scale * scaleFactor());
  made->set_textAlign(_textAlign);
  made->move(comp_x, comp_y);
  made->set_maxWidth(_maxWidth);
  // Up to here label() does not return the new label, which is why the settings are applied to
  // `made` directly and not through the setters.
  comp = made;
  bmLabelCache.push_back(made);
  UINode::createComponent();
}

void Label::destroyComponent() {
  const auto shown = label();
  // Both steps need the label, so they come before the base's destroyComponent(). The local shared
  // pointer keeps it alive after its cache entry is gone.
  std::erase(bmLabelCache, shown);
  if (shown) shown->cleanup();
  UINode::destroyComponent();
}

void Label::fontReadyCallback(const std::shared_ptr<bitmapFont::BitmapFont>& /*font*/) {
  const auto shown = label();
  // The font can arrive when the block no longer has a label.
  if (!shown) return;
  // The stored position is the on-screen one plus the legacy shift, as createComponent places it.
  shown->move(comp_x - legacyShiftX(), comp_y - legacyShiftY());
  // A value above -1 is an opacity that came in before the text field existed: an early signal of
  // 40 waits as 0.4 and is applied here.
  if (pendingAlpha > -1 && shown->bmTextField) shown->bmTextField->set_alpha(pendingAlpha);
}

// --- signals and resets ---

void Label::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (const auto shown = label()) {
    const auto& field = shown->bmTextField;
    switch (index) {
      case 0: {
        // The setting stays: the next reset shows it again.
        const auto text = shownText(num, str, list);
        shown->set_text(text);
        // The status text follows a signal only in live mode and for the entity being watched;
        // other entities change the label without touching it.
        if (RunState::live && LiveMode::watching(entity)) set_status(text);
        break;
      }
      case 1: {
        // Turns percent into a fraction: 40 gives 0.4, and 250 is first cut to 100 and gives 1.
        // Dividing by 100.0 matters, as whole-number division would turn 40 into 0.
        const double alpha = std::min(intOf(finiteNumber(num, "alpha")), 100) / 100.0;
        if (field)
          field->set_alpha(alpha);
        else
          pendingAlpha = alpha;
        break;
      }
      case 2:
        shown->set_x(numberOf(finiteNumber(num, "x")));
        break;
      // With a line height of 20 and a size of 2, half a line is 20, so a signal of 100 puts the
      // label at 80. Until the font is there the line height is unknown and the signal does not
      // move the label.
      case 3:
        // The number is the middle of the first line.
        if (field && field->font)
          shown->set_y(numberOf(finiteNumber(num, "y")) - std::trunc(field->font->lineHeight * field->get_size() / 2));
        break;
      default:
        break;
    }
  }
  // Remembered even when there is no label, because reset() looks at this entity's class. The
  // signal goes on unchanged in either case.
  cachedEntity = entity;
  evaluateOutputs(entity, index, num, str, list);
}

void Label::reset(bool flag) {
  // Handing `_initialText` to its own setter leaves the setting as it is, but also brings the
  // status text back, which the plain label update below does not. If no signal has come since the
  // last reset, or the entity is gone, this is skipped.
  if (const auto entity = cachedEntity.lock();
      entity && entity->entityClass && entity->entityClass->persistence == std::string("none"))
    set_text(_initialText);
  if (const auto shown = label()) {
    if (shown->bmTextField) shown->bmTextField->set_alpha(1);
    shown->set_text(_initialText.value_or(""));
    // Undoes moves made by "x" and "y" signals. Without a text field the move is left to
    // fontReadyCallback(), which places the label in the same way.
    if (shown->bmTextField) shown->move(comp_x - legacyShiftX(), comp_y - legacyShiftY());
  }
  // Forgotten so that the next reset does not judge by an entity from before this one.
  cachedEntity.reset();
  // The label's size is `_scale` times a factor, so 0 would make it 0; 5 takes its place for later
  // size calculations.
  if (_scale == 0) _scale = 5;
  UINode::reset(flag);
}

void Label::cleanup(const Dynamic& nodeList, const Dynamic& linkList) {
  UINode::cleanup(nodeList, linkList);
  // A label still present after the base cleanup is destroyed here, as its entry in the static
  // cache would otherwise keep it alive without its block.
  if (comp) destroyComponent();
}

}  // namespace logic::hud
