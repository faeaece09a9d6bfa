#include "editor/forms/FormPanel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "logic/Node.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::forms {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using com::corvix::components::HBox;
using com::corvix::components::HUISlider;
using com::corvix::components::InputText;
using com::corvix::components::Label;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using com::corvix::components::TextArea;
using ui::ColorChooserEnhanced;
using platform::events::Event;
using platform::events::Listener;

const char* kindName(RowKind kind) {
  switch (kind) {
    case RowKind::caption: return "caption";
    case RowKind::text: return "text";
    case RowKind::stepper: return "stepper";
    case RowKind::choice: return "choice";
    case RowKind::radio: return "radio";
    case RowKind::check: return "check";
    case RowKind::custom: return "custom";
    case RowKind::color: return "color";
    case RowKind::slider: return "slider";
    case RowKind::picker: return "picker";
  }
  return "?";
}

const std::vector<Option>& valueKinds() {
  static const std::vector<Option> kinds = {
      {"Number", "", 2}, {"Text", "", 1}, {"Number List", "", 3}, {"Text List", "", 4}};
  return kinds;
}

void detail::unboundRow(const Row& row, const char* why) {
  TRACE(std::string("ERROR: settings row ") + kindName(row.kind) + " '" + row.field + "' left unbound: " + why);
}

namespace {
// Trace lines show the start of long texts.
constexpr std::size_t kFormTraced = 200;

std::string formNumber(double v) { return platform::system::num::numberToString(v); }

// Whether a stepper showing `decimals` decimals can hold the value: scaled to them it must stay a number.
bool formStepperReaches(double v, std::int32_t decimals) {
  return std::isfinite(v) && std::isfinite(v * std::pow(10.0, decimals));
}

// A text row's widget is a one-line field or a text area.
std::string formTextOf(const Component& widget) {
  if (const auto* field = dynamic_cast<const InputText*>(&widget)) return field->get_text();
  if (const auto* area = dynamic_cast<const TextArea*>(&widget)) return area->get_text();
  return {};
}
void formSetText(Component& widget, const std::string& text) {
  if (auto* field = dynamic_cast<InputText*>(&widget)) field->set_text(text);
  if (auto* area = dynamic_cast<TextArea*>(&widget)) area->set_text(text);
}

std::string formHex(std::int32_t rgb) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text(6, '0');
  for (int i = 5; i >= 0; --i, rgb >>= 4) text[static_cast<std::size_t>(i)] = digits[rgb & 0xF];
  return text;
}

template <class W>
void formBounds(W& widget, const Row& row) {
  if (row.minimum) widget.set_minimum(*row.minimum);
  if (row.maximum) widget.set_maximum(*row.maximum);
}
}  // namespace

bool FormPanel::accepted(const logic::NodePtr& node, const Table& table) {
  if (node && (!table.accepts || table.accepts(*node))) return true;
  TRACE("ERROR: the " + table.helpKey + " settings panel does not serve " + (node ? node->toString() : std::string("no block")));
  return false;
}

FormPanel::FormPanel(const logic::NodePtr& node_, const Table& table_) : PropertyLayout(node_, std::nullopt), table(table_) {}

FormPanel::~FormPanel() = default;

void FormPanel::addChildren() {
  PropertyLayout::addChildren();
  const std::weak_ptr<FormPanel> weakSelf = std::static_pointer_cast<FormPanel>(shared_from_this());
  addEventListener(Event::ADDED_TO_STAGE, Listener([weakSelf](Event&) {
                     if (const auto panel = weakSelf.lock()) panel->listenForRowsKey();
                   }));
  addEventListener(Event::REMOVED_FROM_STAGE, Listener([weakSelf](Event&) {
                     if (const auto panel = weakSelf.lock()) panel->rowsKey_.cancel();
                   }));
}

void FormPanel::listenForRowsKey() {
  const auto stage = get_stage();
  if (!stage) return;
  const std::weak_ptr<FormPanel> weakSelf = std::static_pointer_cast<FormPanel>(shared_from_this());
  rowsKey_ = stage->subscribe(platform::events::KeyboardEvent::KEY_DOWN, Listener([weakSelf](Event& e) {
                                const auto* key = dynamic_cast<platform::events::KeyboardEvent*>(&e);
                                const auto panel = weakSelf.lock();
                                if (key && panel && static_cast<std::int32_t>(key->get_keyCode()) == kRowsKey)
                                  panel->traceRows();
                              }));
}

void FormPanel::populate() {
  built_.clear();
  built_.reserve(table.rows.size());
  for (const auto& row : table.rows) {
    Built made;
    made.row = &row;
    built_.push_back(std::move(made));
    build(built_.back());
  }
  for (auto& built : built_) read(built);
  for (std::size_t i = 0; i < built_.size(); ++i) wire(i);
  const auto block = node.lock();
  for (auto& built : built_) {
    if (!built.row->applyAtOpen || !block) continue;
    write(built, false);
    if (built.row->afterWrite) built.row->afterWrite(*this, *block);
  }
}

std::shared_ptr<platform::display::DisplayObjectContainer> FormPanel::rowParent(Built& built) {
  const Row& row = *built.row;
  if (!row.beside && !(row.kind == RowKind::radio && row.across)) return vBox;
  auto box = HBox::create(vBox);
  built.box = box;
  if (row.beside) {
    const Beside& beside = *row.beside;
    built.label = Label::create(box, 0, beside.y, beside.text, -1, true);
    // A caption longer than its room takes what it needs rather than running under the widget.
    built.label->drawNow();
    if (beside.width > 0 || beside.height > 0)
      built.label->setSize(std::max(beside.width, std::ceil(built.label->get_width())), beside.height);
  }
  return box;
}

void FormPanel::build(Built& built) {
  const Row& row = *built.row;
  const auto column = rowParent(built);
  switch (row.kind) {
    case RowKind::caption:
      built.widget = Label::create(column, 0, 0, row.caption);
      break;
    case RowKind::text:
      if (row.area)
        built.widget = TextArea::create(column, 0, 0, "");
      else
        built.widget = InputText::create(column, 0, 0, "");
      built.widget->setSize(row.width, row.height);
      break;
    case RowKind::stepper: {
      auto stepper = NumericStepper::create(column, 0, 0);
      if (row.width > 0 || row.height > 0) stepper->setSize(row.width, row.height);
      stepper->set_labelPrecision(row.decimals);
      formBounds(*stepper, row);
      built.widget = stepper;
      break;
    }
    case RowKind::choice: {
      auto items = platform::Dynamic::makeList();
      for (const auto& option : row.options) items->push_back(platform::Dynamic(option.caption));
      built.widget = ComboBox::create(column, 0, 0, row.caption, items, static_cast<int>(row.width),
                                      static_cast<int>(row.height));
      break;
    }
    case RowKind::radio:
      for (const auto& option : row.options) {
        built.buttons.push_back(RadioButton::create(column, 0, 0, option.caption));
        if (!row.group.empty()) built.buttons.back()->set_groupName(row.group);
      }
      if (!built.buttons.empty()) built.widget = built.buttons.front();
      break;
    case RowKind::check:
      built.widget = CheckBox::create(column, 0, 0, row.caption);
      break;
    case RowKind::custom:
      if (row.custom.create) built.widget = row.custom.create(*this, *vBox);
      break;
    case RowKind::color:
      built.widget = ColorChooserEnhanced::create(column, false);
      break;
    case RowKind::slider: {
      auto slider = HUISlider::create(column, 0, 0, row.caption);
      slider->setSize(row.width, row.height);
      formBounds(*slider, row);
      if (row.tick) slider->set_tick(*row.tick);
      if (row.captionWidth > 0) slider->get_captionLabel()->setSize(row.captionWidth, row.height);
      if (row.labelsY) {
        slider->get_captionLabel()->set_y(*row.labelsY);
        slider->get_valueLabel()->set_y(*row.labelsY);
      }
      built.widget = slider;
      break;
    }
    case RowKind::picker: {
      const auto block = node.lock();
      if (!row.makePicker || !block) break;
      auto picker = row.makePicker(column, *block);
      if (picker && (row.width > 0 || row.height > 0)) picker->setSize(row.width, row.height);
      built.widget = picker;
      break;
    }
  }
}

std::string FormPanel::where() const {
  const auto block = node.lock();
  return (block ? block->toString() : std::string("a removed block")) + " (panel " + table.helpKey + ")";
}

void FormPanel::read(Built& built) {
  const Row& row = *built.row;
  const auto block = node.lock();
  if (!block || !built.widget) return;
  switch (row.kind) {
    case RowKind::caption:
      break;
    case RowKind::text: {
      if (!row.text) break;
      const std::string value = row.text.get(*block);
      if (value.size() > kMaxFieldText) {
        TRACE("ERROR: " + where() + ": " + row.field + " is " + std::to_string(value.size()) +
              " bytes, more than a field holds (" + std::to_string(kMaxFieldText) +
              "); it opens empty and the block keeps its text unless one is typed");
        built.readOk = false;
        break;
      }
      formSetText(*built.widget, value);
      break;
    }
    case RowKind::stepper: {
      if (!row.number) break;
      const double value = row.number.get(*block);
      if (!formStepperReaches(value, row.decimals)) {
        TRACE("ERROR: " + where() + ": " + row.field + " " + formNumber(value) +
              " is beyond the stepper's reach; it opens at 0 and the block keeps its value unless the stepper changes");
        built.readOk = false;
        break;
      }
      const auto stepper = std::static_pointer_cast<NumericStepper>(built.widget);
      stepper->set_value(value);
      if (stepper->get_value() != value) {
        TRACE("ERROR: " + where() + ": " + row.field + " " + formNumber(value) + " is outside the stepper's bounds; it opens at " +
              formNumber(stepper->get_value()) + " and the block keeps its value unless the stepper changes");
        built.readOk = false;
      }
      break;
    }
    case RowKind::choice: {
      if (!row.code) break;
      const std::int32_t code = row.code.get(*block);
      const auto combo = std::static_pointer_cast<ComboBox>(built.widget);
      for (std::size_t i = 0; i < row.options.size(); ++i)
        if (row.options[i].code == code) built.chosen = static_cast<std::int32_t>(i);
      if (built.chosen < 0) {
        if (row.onUnknown)
          row.onUnknown(*block, code);
        else
          TRACE("ERROR: " + where() + ": " + row.field + " " + std::to_string(code) +
                " is none of its choices; the list shows \"" + row.caption + "\" with nothing chosen");
        break;
      }
      combo->set_selectedIndex(built.chosen);
      combo->setLabelButtonLabel(row.options[static_cast<std::size_t>(built.chosen)].caption);
      break;
    }
    case RowKind::radio: {
      if (!row.code) break;
      const std::int32_t code = row.code.get(*block);
      bool any = false;
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        if (row.options[i].code == code) {
          built.buttons[i]->set_selected(true);
          any = true;
        }
      if (!any) {
        std::string fields;
        for (const auto& option : row.options) fields += (fields.empty() ? "" : "/") + option.field;
        TRACE("ERROR: " + where() + ": " + fields + " " + std::to_string(code) + " is none of its buttons; none is selected");
      }
      break;
    }
    case RowKind::check:
      if (row.flag) std::static_pointer_cast<CheckBox>(built.widget)->set_selected(row.flag.get(*block));
      break;
    case RowKind::custom:
      if (row.custom.populate) row.custom.populate(*this, *built.widget);
      break;
    case RowKind::color:
      if (row.code) std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->set_value(row.code.get(*block));
      break;
    case RowKind::slider: {
      if (!row.number) break;
      const double value = row.number.get(*block);
      const auto slider = std::static_pointer_cast<HUISlider>(built.widget);
      slider->set_value(value);
      if (slider->get_value() != value) {
        TRACE("WARNING: " + where() + ": " + row.field + " " + formNumber(value) + " is outside " +
              formNumber(slider->get_minimum()) + " to " + formNumber(slider->get_maximum()) + "; the slider shows " +
              formNumber(slider->get_value()) + " and the block keeps its value unless the slider moves");
        built.readOk = false;
      }
      break;
    }
    case RowKind::picker: {
      if (!row.text) break;
      const std::string value = row.text.get(*block);
      const auto picker = std::static_pointer_cast<ComboBox>(built.widget);
      bool listed = false;
      if (const auto items = picker->get_items()) {
        for (const auto& item : *items) listed = listed || item.toText() == value;
      } else {
        for (const auto& item : picker->get_pendingItems()) listed = listed || item.toText() == value;
      }
      if (!value.empty() && !listed) {
        TRACE("ERROR: " + where() + ": " + row.field + " \"" + platform::system::traceClip(value, kFormTraced) +
              "\" is none of its items; the list shows \"" + picker->get_defaultLabel() +
              "\" with nothing chosen and the block keeps its value unless one is chosen");
        built.readOk = false;
      }
      break;
    }
  }
}

void FormPanel::wire(std::size_t index) {
  Built& built = built_[index];
  const Row& row = *built.row;
  if (!built.widget || row.kind == RowKind::caption || row.kind == RowKind::custom) return;
  const std::weak_ptr<FormPanel> weakSelf = std::static_pointer_cast<FormPanel>(shared_from_this());
  const Listener onChange([weakSelf, index](Event&) {
    if (const auto panel = weakSelf.lock()) panel->changed(index);
  });
  switch (row.kind) {
    case RowKind::text:
    case RowKind::stepper:
    case RowKind::slider: built.widget->addEventListener(Event::CHANGE, onChange); break;
    case RowKind::choice:
    case RowKind::picker: built.widget->addEventListener(Event::SELECT, onChange); break;
    case RowKind::color: built.widget->addEventListener(ColorChooserEnhanced::COLOR, onChange); break;
    case RowKind::check: built.widget->addEventListener(platform::events::MouseEvent::CLICK, onChange); break;
    case RowKind::radio:
      for (const auto& button : built.buttons) button->addEventListener(platform::events::MouseEvent::CLICK, onChange);
      break;
    default: break;
  }
}

void FormPanel::changed(std::size_t index) {
  // A widget that outlives the pop-up (a chooser held by its picker) reaches no block any more.
  if (cleaned_) return;
  Built& built = built_[index];
  built.touched = true;
  if (built.row->kind == RowKind::choice) {
    const auto combo = std::static_pointer_cast<ComboBox>(built.widget);
    const std::int32_t at = combo->get_list() ? combo->get_selectedIndex() : -1;
    built.chosen = at >= 0 && static_cast<std::size_t>(at) < built.row->options.size() ? at : -1;
  }
  if (table.together) {
    // A colour is written by its own chooser's pick only.
    for (auto& other : built_)
      if (other.row->write != Write::atCommit && (other.row->kind != RowKind::color || &other == &built)) write(other, false);
  } else if (built.row->write != Write::atCommit) {
    write(built, false);
  }
  const auto block = node.lock();
  if (built.row->afterWrite && built.row->write != Write::atCommit && block && !block->get_cleaned())
    built.row->afterWrite(*this, *block);
}

void FormPanel::writeNow(const std::string& field) {
  for (auto& built : built_)
    if (!field.empty() && built.row->field == field) write(built, false);
}

void FormPanel::write(Built& built, bool atCommit) {
  const Row& row = *built.row;
  const auto block = node.lock();
  if (!block || block->get_cleaned() || !built.widget) return;
  switch (row.kind) {
    case RowKind::text:
      if (row.text) row.text.set(*block, formTextOf(*built.widget));
      break;
    case RowKind::stepper: {
      if (!row.number) break;
      const double value = std::static_pointer_cast<NumericStepper>(built.widget)->get_value();
      row.number.set(*block, !atCommit && row.atOnceValue ? row.atOnceValue(value) : value);
      break;
    }
    case RowKind::choice:
      if (row.onChoose) row.onChoose(*block, built.chosen);
      if (row.code && built.chosen >= 0) row.code.set(*block, row.options[static_cast<std::size_t>(built.chosen)].code);
      break;
    case RowKind::radio: {
      if (!row.code) break;
      std::optional<std::int32_t> code = row.otherwise;
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        if (built.buttons[i]->get_selected()) {
          code = row.options[i].code;
          break;
        }
      if (code) row.code.set(*block, *code);
      break;
    }
    case RowKind::check:
      if (row.flag) row.flag.set(*block, std::static_pointer_cast<CheckBox>(built.widget)->get_selected());
      break;
    case RowKind::color:
      if (row.code) row.code.set(*block, std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->get_value());
      break;
    case RowKind::slider:
      if (row.number) row.number.set(*block, std::static_pointer_cast<HUISlider>(built.widget)->get_value());
      break;
    case RowKind::picker: {
      const platform::Dynamic item = std::static_pointer_cast<ComboBox>(built.widget)->get_selectedItem();
      if (row.text && !item.isNull()) row.text.set(*block, item.toText());
      break;
    }
    default:
      break;
  }
}

void FormPanel::commit() {
  for (auto& built : built_) {
    const Row& row = *built.row;
    if (row.kind == RowKind::picker) closePickers(built);
    if (row.kind == RowKind::color && row.closeAtCommit && built.widget) {
      // A chooser left as it opened has nothing to take: its picker closes and the block keeps its colour.
      if (built.touched)
        std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->closePopup();
      else
        closePickers(built);
      continue;
    }
    if (row.write != Write::atOnce && (built.touched || (row.commitUntouched && built.readOk))) write(built, true);
  }
}

void FormPanel::closePickers(Built& built) {
  if (!built.widget) return;
  if (built.row->kind == RowKind::color) {
    if (ColorChooserEnhanced::get_current() == built.widget) ColorChooserEnhanced::cancelPopup();
  } else if (built.row->kind == RowKind::picker) {
    std::static_pointer_cast<ComboBox>(built.widget)->removeList();
  }
}

void FormPanel::cleanup() {
  cleaned_ = true;
  rowsKey_.cancel();
  for (auto& built : built_) {
    if (built.row->kind == RowKind::choice && built.widget) std::static_pointer_cast<ComboBox>(built.widget)->removeList();
    // A colour picked once the panel is gone would change the block outside any history entry.
    closePickers(built);
  }
}

std::shared_ptr<Component> FormPanel::widget(const std::string& field) const {
  for (const auto& built : built_) {
    if (built.row->kind == RowKind::radio) {
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        if (built.row->options[i].field == field) return built.buttons[i];
      continue;
    }
    if (!field.empty() && built.row->field == field) return built.widget;
    if (built.row->beside && !field.empty()) {
      if (built.row->beside->boxField == field) return built.box;
      if (built.row->beside->labelField == field) return built.label;
    }
  }
  return nullptr;
}

std::string FormPanel::valueOf(const Built& built) const {
  const Row& row = *built.row;
  if (!built.widget) return "none";
  switch (row.kind) {
    case RowKind::caption: return std::static_pointer_cast<Label>(built.widget)->get_text();
    case RowKind::text: return platform::system::traceClip(formTextOf(*built.widget), kFormTraced);
    case RowKind::stepper: return formNumber(std::static_pointer_cast<NumericStepper>(built.widget)->get_value());
    case RowKind::choice:
      return built.chosen < 0 ? "none" : row.options[static_cast<std::size_t>(built.chosen)].caption;
    case RowKind::check: return std::static_pointer_cast<CheckBox>(built.widget)->get_selected() ? "true" : "false";
    case RowKind::custom:
      return row.custom.describe ? row.custom.describe(*built.widget) : std::string("-");
    case RowKind::color: return formHex(std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->get_value());
    case RowKind::slider: return formNumber(std::static_pointer_cast<HUISlider>(built.widget)->get_value());
    case RowKind::picker: {
      const platform::Dynamic item = std::static_pointer_cast<ComboBox>(built.widget)->get_selectedItem();
      return item.isNull() ? std::string("none") : platform::system::traceClip(item.toText(), kFormTraced);
    }
    case RowKind::radio: break;
  }
  return "-";
}

std::vector<std::pair<std::string, std::shared_ptr<Component>>> FormPanel::rowLines() const {
  std::vector<std::pair<std::string, std::shared_ptr<Component>>> lines;
  for (const auto& built : built_) {
    const Row& row = *built.row;
    if (row.kind == RowKind::radio) {
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        lines.emplace_back(std::string("row: kind:radio field:") + row.options[i].field +
                               " value:" + (built.buttons[i]->get_selected() ? "true" : "false"),
                           built.buttons[i]);
      continue;
    }
    lines.emplace_back(std::string("row: kind:") + kindName(row.kind) + " field:" + (row.field.empty() ? "-" : row.field) +
                           " value:" + valueOf(built),
                       built.widget);
  }
  return lines;
}

std::vector<std::string> FormPanel::describeRows() const {
  std::vector<std::string> lines;
  for (auto& [line, widget] : rowLines()) lines.push_back(std::move(line));
  return lines;
}

namespace {
// " box:x,y,w,h" of the object on the stage, rounded; nothing off the stage.
std::string formBox(const platform::display::DisplayObject* object) {
  const auto stage = object ? object->get_stage() : nullptr;
  if (!stage) return "";
  const auto r = object->getBounds(stage.get());
  return " box:" + formNumber(std::round(r.x)) + "," + formNumber(std::round(r.y)) + "," + formNumber(std::round(r.width)) +
         "," + formNumber(std::round(r.height));
}
}  // namespace

void FormPanel::traceRows() const {
  TRACE("settings panel " + table.helpKey + " of " + where() + ": " + std::to_string(built_.size()) + " rows");
  for (const auto& [line, widget] : rowLines()) TRACE(line + formBox(widget.get()));
  // The host's buttons, for whoever drives the panel with the pointer.
  const auto ok = hostOk.lock();
  const auto del = hostDelete.lock();
  if (ok || del) TRACE("row host: ok" + formBox(ok.get()) + " delete" + formBox(del.get()));
}

}  // namespace ui::forms
