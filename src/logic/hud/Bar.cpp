/*
 * Keeps four saved settings and mirrors them onto a progress bar. Each setter stores its value and
 * calls update(), which copies all four and redraws, or does nothing while there is no bar;
 * createComponent() ends with the same call, so earlier settings appear once the bar is built.
 * Signals take another path: evaluate() moves only the shown value, so the next update() puts
 * `val` back on screen.
 */
#include "logic/hud/Bar.hpp"

#include <algorithm>
#include <string>

#include "assets/Image.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/HUDProgressBar.hpp"

REGISTER_NODE("logic.hud.Bar", logic::hud::Bar)

namespace logic::hud {

using platform::Dynamic;

namespace {

NodeSetup barSetup() {
  return NodeSetup{.name = "Bar",
                   .iconName = "bar.png",
                   .inputCount = 1,
                   .outputCount = 1,
                   .inputNames = {"value"},
                   .outputNames = {"out"},
                   .passIndices = {true}};
}

std::int32_t randomColor() { return static_cast<std::int32_t>(assets::Image::randomColorUint()); }

}  // namespace

Bar::Bar(const EntityClassPtr& entityClass, const Dynamic& record) : UINode(entityClass, record, barSetup()) {
  // The defaults must come before serializable(), or they would overwrite the restored settings.
  set_max(10);
  set_val(5);
  set_frameColor(randomColor());
  set_barColor(randomColor());
  serializable(record, {"val", "max", "frameColor", "barColor"});
}

const NodePropertyTable& Bar::properties() const {
  static const NodePropertyTable table = PropertyTable<Bar>(Node::baseProperties())
                                             .accessor("val", &Bar::get_val, &Bar::set_val)
                                             .accessor("max", &Bar::get_max, &Bar::set_max)
                                             .accessor("frameColor", &Bar::get_frameColor, &Bar::set_frameColor)
                                             .accessor("barColor", &Bar::get_barColor, &Bar::set_barColor)
                                             .table();
  return table;
}

// Null while there is no component or it is of another type; callers test for that.
std::shared_ptr<ui::hud::HUDProgressBar> Bar::bar() const {
  return std::dynamic_pointer_cast<ui::hud::HUDProgressBar>(comp);
}

std::int32_t Bar::set_max(std::int32_t value) {
  // Kept as given (the saved record gets it back); a bar with nothing to fill shows empty.
  if (value <= 0) TRACE(toString() + ": max " + std::to_string(value) + " leaves the bar empty");
  _max = value;
  update();
  return value;
}

std::int32_t Bar::set_val(std::int32_t value) {
  _val = value;
  update();
  return value;
}

std::int32_t Bar::set_frameColor(std::int32_t value) {
  _frameColor = value;
  update();
  return value;
}

std::int32_t Bar::set_barColor(std::int32_t value) {
  _barColor = value;
  update();
  return value;
}

void Bar::createComponent() {
  const auto made = ui::hud::HUDProgressBar::create(nullptr, 0, 0);
  made->set_scaleY(1.5);
  // update() finds the bar through `comp`, so this has to come before it.
  comp = made;
  UINode::createComponent();
  update();
}

void Bar::update() {
  const auto shown = bar();
  if (!shown) return;
  shown->set_maximum(_max);
  shown->set_value(_val);
  shown->barColor = _barColor;
  shown->frameColor = _frameColor;
  shown->draw();
}

void Bar::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                   const SignalList& list) {
  SignalNum value = finiteNumber(num, "value");
  // Negative numbers become 0 here; an empty value stays empty and is read as 0 further down.
  if (value && *value < 0) value = 0.0;
  Node::evaluate(entity, index, num, str, list);
  // The saved `val` stays: only the bar on screen follows the signal.
  const double shownValue = value.value_or(0.0);
  if (const auto shown = bar()) shown->set_value(shownValue);
  // The bar gets the number uncapped, while the output is held to the maximum: with `_max` 10, a
  // signal of 12 sets the bar to 12 and sends 10, and one of -3 sets and sends 0.
  evaluateOutputs(entity, index, std::min(shownValue, static_cast<double>(_max)), std::nullopt, nullptr);
}

void Bar::reset(bool flag) {
  UINode::reset(flag);
  // Copying the settings again replaces whatever number the signals last showed.
  if (flag) update();
}

}  // namespace logic::hud
