/*
 * Builds a settings panel for one block out of a table of rows, and carries values between that
 * block and the row widgets. populate() builds the widgets, loads them from the block and then
 * attaches listeners; from then on an event reaches changed() with the row's index, and write()
 * stores widget values in the block. commit() decides which rows to store again or for the first
 * time, going by two marks on a built row: touched, set when the user changes it, and shown, set
 * when its widget holds the block's own value. The block is held weakly and checked before use,
 * and cleanup() sets a flag that makes later events do nothing. The last part turns the rows into
 * text for tracing.
 */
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
using com::corvix::components::PushButton;
using com::corvix::components::RadioButton;
using com::corvix::components::TextArea;
using ui::ColorChooserEnhanced;
using platform::events::Event;
using platform::events::Listener;

// These words go into error traces and into the kind of a RowState, so code that reads those lines
// depends on them. The question mark is reached by a value outside the cases of the switch.
const char* kindName(RowKind kind) {
  switch (kind) {
    case RowKind::caption: return "caption";
    case RowKind::text: return "text";
    case RowKind::stepper: return "stepper";
    case RowKind::choice: return "choice";
    case RowKind::radio: return "radio";
    case RowKind::check: return "check";
    case RowKind::custom: return "custom";
    case RowKind::slider: return "slider";
    case RowKind::button: return "button";
    case RowKind::color: return "color";
    case RowKind::picker: return "picker";
  }
  return "?";
}

// The order of the list is not the order of the codes: position 0 is "Number" with code 2,
// position 1 is "Text" with code 1. Store and compare the code, not the position. The list is a
// function static, so the returned reference stays valid while the program runs.
const std::vector<Option>& valueKinds() {
  static const std::vector<Option> kinds = {
      {"Number", "", 2}, {"Text", "", 1}, {"Number List", "", 3}, {"Text List", "", 4}};
  return kinds;
}

// A name's code is its position, so the names "a", "b" give codes 0 and 1. Inserting a name in the
// middle shifts the codes of those after it, and with them the meaning of stored values.
std::vector<Option> named(std::span<const std::string> names) {
  std::vector<Option> options;
  options.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) options.push_back({names[i], "", static_cast<std::int32_t>(i)});
  return options;
}

// Reports the row and leaves it as it is. read() and write() then pass over a row whose accessor
// is empty.
void detail::unboundRow(const Row& row, const char* why) {
  TRACE(std::string("ERROR: settings row ") + kindName(row.kind) + " '" + row.field + "' left unbound: " + why);
}

namespace {
// Trace lines show the start of long texts.
constexpr std::size_t kFormTraced = 200;

std::string formNumber(double v) { return platform::system::num::numberToString(v); }

// Whether a stepper can hold the value. Its rounding to the shown decimals keeps a number too large to scale
// as it is, so any finite number will do.
bool formStepperReaches(double v) { return std::isfinite(v); }

// A button of a radio row: a radio button, or a toggle push button of a group drawn so.
bool formSelected(const Component& button) {
  // The casts are tried in turn because a radio row holds its two sorts of button through the same
  // base pointer. A component of another type counts as not selected.
  if (const auto* radio = dynamic_cast<const RadioButton*>(&button)) return radio->get_selected();
  if (const auto* push = dynamic_cast<const PushButton*>(&button)) return push->get_selected();
  return false;
}
void formSelect(Component& button, bool value) {
  if (auto* radio = dynamic_cast<RadioButton*>(&button)) radio->set_selected(value);
  else if (auto* push = dynamic_cast<PushButton*>(&button)) push->set_selected(value);
}

// Either end may be absent, and the stepper then keeps the limit it already had there. Called from
// build() or from read(), depending on the order given in the bounds.
void formBound(NumericStepper& stepper, const Bounds& bounds) {
  if (bounds.minimum) stepper.set_minimum(*bounds.minimum);
  if (bounds.maximum) stepper.set_maximum(*bounds.maximum);
}

// An open end is printed as "-inf" or "inf", so a trace shows which side has no limit.
std::string formRange(const Bounds& bounds) {
  return (bounds.minimum ? formNumber(*bounds.minimum) : std::string("-inf")) + ".." +
         (bounds.maximum ? formNumber(*bounds.maximum) : std::string("inf"));
}

// A row without a size of its own keeps its widget's.
void formSize(Component& widget, const Row& row) {
  // One positive dimension is enough for both to be passed on: a width of 80 with a height of 0
  // calls setSize(80, 0).
  if (row.width > 0 || row.height > 0) widget.setSize(row.width, row.height);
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

// Digits are filled from the right, four bits at a time, so 255 becomes "0000FF". Six digits are
// produced whatever the input, and bits above the lowest 24 are dropped.
std::string formHex(std::int32_t rgb) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text(6, '0');
  for (int i = 5; i >= 0; --i, rgb >>= 4) text[static_cast<std::size_t>(i)] = digits[rgb & 0xF];
  return text;
}
}  // namespace

// Works from its arguments alone. A null node is refused, and a table without an accepts test
// takes whatever block it is given.
bool FormPanel::accepted(const logic::NodePtr& node, const Table& table) {
  if (node && (!table.accepts || table.accepts(*node))) return true;
  TRACE("ERROR: the " + table.helpKey + " settings panel does not serve " + (node ? node->toString() : std::string("no block")));
  return false;
}

FormPanel::FormPanel(const logic::NodePtr& node_, const Table& table_) : PropertyLayout(node_, std::nullopt), table(table_) {}

FormPanel::~FormPanel() = default;

void FormPanel::addChildren() {
  PropertyLayout::addChildren();
  // The listeners below are stored on the panel itself, so a strong pointer in them would form a
  // cycle and keep the panel alive. shared_from_this() needs a panel already owned by a
  // shared_ptr, which is not yet so in the constructor.
  const std::weak_ptr<FormPanel> weakSelf = std::static_pointer_cast<FormPanel>(shared_from_this());
  addEventListener(Event::ADDED_TO_STAGE, Listener([weakSelf](Event&) {
                     if (const auto panel = weakSelf.lock()) panel->listenForRowsKey();
                   }));
  // The key subscription is made on the stage rather than on the panel, so it has to be cancelled
  // when the panel leaves. Otherwise a panel off the stage would still answer the key.
  addEventListener(Event::REMOVED_FROM_STAGE, Listener([weakSelf](Event&) {
                     if (const auto panel = weakSelf.lock()) panel->rowsKey_.cancel();
                   }));
}

// Runs when the panel is added to a stage, so a panel taken off and put back subscribes afresh.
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

// The order of the passes matters: the widgets must exist before they are read, hold their values
// before rows are shown or hidden, and be loaded before listeners are attached. Writes asked for
// at opening come last, when the widgets hold what they are to store.
void FormPanel::populate() {
  built_.clear();
  built_.reserve(table.rows.size());
  for (const auto& row : table.rows) {
    Built made;
    // Points into the table's own rows, so the list of rows must not be changed or reallocated
    // while built_ is in use.
    made.row = &row;
    // The entry goes into built_ before it is built because build() works out the row's position
    // from its address there and looks at the entry before it.
    built_.push_back(std::move(made));
    build(built_.back());
  }
  // No listener is attached by this panel yet, so an event raised while a value is loaded cannot
  // reach changed() and mark the row as touched by the user.
  for (auto& built : built_) read(built);
  showRows();
  for (std::size_t i = 0; i < built_.size(); ++i) wire(i);
  enableDependents();
  const auto block = node.lock();
  for (auto& built : built_) {
    if (!built.row->applyAtOpen || !block) continue;
    // Written as an immediate change, not as a commit, so a stepper's atOnceValue is applied here
    // too.
    write(built, false);
    if (built.row->afterRowWrite) built.row->afterRowWrite(*this, *block);
  }
}

// Handles check rows that name a radio button in onlyWhile. The box is usable while that button is
// selected; otherwise it is disabled and its tick cleared. This step changes the widget and does
// not itself write to the block.
void FormPanel::enableDependents() {
  for (auto& built : built_) {
    if (built.row->kind != RowKind::check || built.row->onlyWhile.empty() || !built.widget) continue;
    const auto button = widgetAs<RadioButton>(built.row->onlyWhile);
    const bool enabled = button && button->get_selected();
    const auto check = std::static_pointer_cast<CheckBox>(built.widget);
    check->set_enabled(enabled);
    if (!enabled) check->set_selected(false);
  }
}

void FormPanel::build(Built& built) {
  const Row& row = *built.row;
  std::shared_ptr<platform::display::DisplayObjectContainer> column = vBox;
  // Rows on one line: the first opens it, the next ones join it.
  const auto at = static_cast<std::size_t>(&built - built_.data());
  // With rows A, B and C where B and C have sameLine, A opens the line because the next row asks
  // for it, B takes the line from A, and C takes it from B. A first row with sameLine has nothing
  // to join, but still opens a line if the second one asks.
  if (row.sameLine && at > 0 && built_[at - 1].line) {
    built.line = built_[at - 1].line;
  } else if (at + 1 < table.rows.size() && table.rows[at + 1].sameLine) {
    built.line = HBox::create(vBox, 0, 0);
  }
  // The holder is what showRows() shows or hides as a whole. Rows on a shared line without a lead
  // have that line as their holder, so a condition on one of them hides its neighbours too. A lead
  // gives the row a line, and a holder, of its own.
  if (built.line) {
    column = built.line;
    built.holder = built.line;
  }
  if (row.lead && row.kind != RowKind::custom) {
    const auto line = HBox::create(column, 0, 0);
    built.label = Label::create(line, 0, row.lead->y, row.lead->text, -1, true);
    // A caption longer than its room takes what it needs rather than running under the widget.
    built.label->drawNow();
    // With room for 50 and a text 61.3 wide the label gets 62; with a text 40 wide it keeps 50.
    // The label is drawn first because its width is measured here.
    if (row.lead->width > 0 || row.lead->height > 0)
      built.label->setSize(std::max(row.lead->width, std::ceil(built.label->get_width())), row.lead->height);
    column = line;
    built.holder = line;
  } else if (row.kind == RowKind::radio && row.across) {
    // A radio row laid across without a lead gets its own line for the buttons. With a lead, the
    // line made for the caption already takes them.
    const auto line = HBox::create(column, 0, 0);
    column = line;
    built.holder = line;
  }
  switch (row.kind) {
    case RowKind::caption:
      built.widget = Label::create(column, 0, 0, row.caption);
      if (row.width > 0) built.widget->setSize(row.width, row.height);
      break;
    case RowKind::text: {
      if (row.area) {
        built.widget = TextArea::create(column, 0, 0, "");
        formSize(*built.widget, row);
        break;
      }
      auto field = InputText::create(column, 0, 0, "");
      formSize(*field, row);
      if (row.maxChars > 0) field->set_maxChars(row.maxChars);
      built.widget = field;
      break;
    }
    case RowKind::stepper: {
      auto stepper = NumericStepper::create(column, 0, 0);
      formSize(*stepper, row);
      stepper->set_labelPrecision(row.decimals);
      // Limits of this order must be in place before read() compares the value with them. Those of
      // the other order are left to read(), which sets them once the value is in.
      if (row.bounds && row.bounds->order == BoundsOrder::beforeValue) formBound(*stepper, *row.bounds);
      built.widget = stepper;
      break;
    }
    case RowKind::slider: {
      auto slider = HUISlider::create(column, 0, 0, row.caption);
      formSize(*slider, row);
      slider->set_labelPrecision(row.decimals);
      // An open end falls back to 0 or 100, so bounds with just a maximum of 10 give 0..10. The
      // slider starts at its low end, where it stays if read() cannot load the value.
      const double low = row.bounds && row.bounds->minimum ? *row.bounds->minimum : 0;
      const double high = row.bounds && row.bounds->maximum ? *row.bounds->maximum : 100;
      slider->setSliderParams(low, high, low);
      if (row.tick) slider->set_tick(*row.tick);
      if (row.captionWidth > 0) slider->get_captionLabel()->setSize(row.captionWidth, row.height);
      if (row.labelsY) {
        slider->get_captionLabel()->set_y(*row.labelsY);
        slider->get_valueLabel()->set_y(*row.labelsY);
      }
      built.widget = slider;
      break;
    }
    case RowKind::choice: {
      // The items follow the order of the options, so an index in the list is also an index into
      // row.options. read(), changed() and write() rely on that.
      auto items = platform::Dynamic::makeList();
      for (const auto& option : row.options) items->push_back(platform::Dynamic(option.caption));
      built.widget = row.width > 0 && row.height > 0
                         ? ComboBox::create(column, 0, 0, row.caption, items, static_cast<int>(row.width),
                                            static_cast<int>(row.height))
                         : ComboBox::create(column, 0, 0, row.caption, items);
      break;
    }
    case RowKind::radio:
      // buttons is filled in step with the options, so the same index finds a button and its code,
      // field and caption.
      for (const auto& option : row.options) {
        if (row.toggles) {
          const auto button = PushButton::create(column, row.toggles->x, 0, option.caption, {},
                                                 static_cast<std::int32_t>(row.toggles->width),
                                                 static_cast<std::int32_t>(row.toggles->height));
          button->set_toggle(true);
          built.buttons.push_back(button);
        } else {
          built.buttons.push_back(RadioButton::create(column, 0, 0, option.caption));
          if (!row.radioGroup.empty()) std::static_pointer_cast<RadioButton>(built.buttons.back())->set_groupName(row.radioGroup);
        }
      }
      // The first button stands for the row wherever a widget is checked for. A radio row without
      // options has no widget and is skipped by read(), wire() and write().
      if (!built.buttons.empty()) built.widget = built.buttons.front();
      break;
    case RowKind::check:
      built.widget = CheckBox::create(column, 0, 0, row.caption);
      formSize(*built.widget, row);
      break;
    case RowKind::custom:
      // A custom row is handed the panel's main box, not the column worked out above, and places
      // its widget itself.
      if (row.custom.create) built.widget = row.custom.create(*this, *vBox);
      break;
    case RowKind::button: {
      std::shared_ptr<platform::display::DisplayObjectContainer> holder = column;
      // Several buttons share a line; a single one goes straight into the column.
      if (row.options.size() > 1) holder = com::corvix::components::HBox::create(column);
      for (const auto& option : row.options)
        built.pushes.push_back(PushButton::create(holder, 0, 0, option.caption, {}, static_cast<std::int32_t>(row.width),
                                                  static_cast<std::int32_t>(row.height)));
      if (!built.pushes.empty()) built.widget = built.pushes.front();
      break;
    }
    case RowKind::color:
      built.widget = ColorChooserEnhanced::create(column, false);
      break;
    case RowKind::picker: {
      const auto block = node.lock();
      // Without a factory or a live block the row stays without a widget, and the other methods
      // then pass over it.
      if (!row.makePicker || !block) break;
      auto picker = row.makePicker(column, *block);
      if (picker) formSize(*picker, row);
      built.widget = picker;
      break;
    }
  }
  // A row with no line of its own is shown and hidden through its widget. If that is null as well,
  // showRows() skips the row.
  if (!built.holder) built.holder = built.widget;
}

std::string FormPanel::where() const {
  const auto block = node.lock();
  // A block's name comes from its record: a long one would push the rest out of the trace line.
  return (block ? platform::system::traceClip(block->toString(), kFormTraced) : std::string("a removed block")) + " (panel " +
         table.helpKey + ")";
}

// Loads one widget from the block and notes in shown whether it now holds the block's own value.
// That mark guards the block: commit() checks it before storing an untouched row under
// commitUntouched or commitOnAnyChange, so a value that could not be displayed is not replaced by
// what the widget opened with.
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
      // The size is in bytes, so a text with multi-byte characters reaches the limit with fewer
      // characters. Leaving here keeps shown false.
      if (value.size() > kMaxFieldText) {
        TRACE("ERROR: " + where() + ": " + row.field + " is " + std::to_string(value.size()) +
              " bytes, more than a field holds (" + std::to_string(kMaxFieldText) +
              "); it opens empty and the block keeps its text unless one is typed");
        break;
      }
      formSetText(*built.widget, value);
      built.shown = true;
      break;
    }
    case RowKind::stepper: {
      if (!row.number) break;
      const double value = row.number.get(*block);
      const auto stepper = std::static_pointer_cast<NumericStepper>(built.widget);
      if (!formStepperReaches(value)) {
        TRACE("ERROR: " + where() + ": " + row.field + " " + formNumber(value) +
              " is beyond the stepper's reach; it opens at 0 and the block keeps its value unless the stepper changes");
      } else if (row.bounds && row.bounds->order == BoundsOrder::beforeValue && !row.bounds->holds(value)) {
        TRACE("ERROR: " + where() + ": " + row.field + " " + formNumber(value) + " is outside " +
              formRange(*row.bounds) + "; it opens at " +
              formNumber(stepper->get_value()) + " and the block keeps its value unless the stepper changes");
      } else {
        stepper->set_value(value);
        // Bounds set after the value pull it to the nearest one: then the stepper no longer shows the block's.
        built.shown = !row.bounds || row.bounds->holds(value);
      }
      // These limits are set even when the value could not be loaded, so the stepper is bounded
      // for what the user enters next.
      if (row.bounds && row.bounds->order == BoundsOrder::afterValue) {
        formBound(*stepper, *row.bounds);
        if (!row.bounds->holds(value)) pulledInto(built, value, stepper->get_value());
      }
      break;
    }
    case RowKind::slider: {
      if (!row.number) break;
      const double value = row.number.get(*block);
      if (!std::isfinite(value)) {
        TRACE("ERROR: " + where() + ": " + row.field + " " + formNumber(value) +
              " is no number the slider shows; it opens at its minimum and the block keeps its value unless the slider moves");
        break;
      }
      const auto slider = std::static_pointer_cast<HUISlider>(built.widget);
      slider->set_value(value);
      // The value is read back and compared exactly, so a slider that altered it in some way
      // counts as not showing the block's value.
      built.shown = slider->get_value() == value;
      if (!built.shown) pulledInto(built, value, slider->get_value());
      break;
    }
    case RowKind::color:
      if (!row.code) break;
      std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->set_value(row.code.get(*block));
      built.shown = true;
      break;
    case RowKind::picker: {
      if (!row.text) break;
      const std::string value = row.text.get(*block);
      const auto picker = std::static_pointer_cast<ComboBox>(built.widget);
      // The list's selection is not set here; the factory was given the block when the picker was
      // made. This only checks that the value is among the items. An empty value passes as nothing
      // chosen, with no error.
      if (!value.empty() && !picker->holdsText(value)) {
        TRACE("ERROR: " + where() + ": " + row.field + " \"" + platform::system::traceClip(value, kFormTraced) +
              "\" is none of its items; the list shows \"" + picker->get_defaultLabel() +
              "\" with nothing chosen and the block keeps its value unless one is chosen");
        break;
      }
      built.shown = true;
      break;
    }
    case RowKind::choice: {
      if (!row.code && !row.text) break;
      // A named mode is matched by its caption, a code by the option's.
      const std::optional<std::string> name = row.text ? std::optional(row.text.get(*block)) : std::nullopt;
      const std::int32_t code = name ? -1 : row.code.get(*block);
      const auto combo = std::static_pointer_cast<ComboBox>(built.widget);
      // The loop does not stop at a match, so if two options share a code or caption the later one
      // is chosen.
      for (std::size_t i = 0; i < row.options.size(); ++i)
        if (name ? row.options[i].caption == *name : row.options[i].code == code) built.chosen = static_cast<std::int32_t>(i);
      if (built.chosen < 0) {
        // A row's own handler takes the place of the error trace. Either way the combo's selection
        // is left alone.
        if (row.onUnknown)
          row.onUnknown(*block, code);
        else
          TRACE("ERROR: " + where() + ": " + row.field + " " +
                (name ? "\"" + platform::system::traceClip(*name, kFormTraced) + "\"" : std::to_string(code)) +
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
      // Unlike a choice row, buttons with the same code are each selected here.
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        if (row.options[i].code == code) {
          formSelect(*built.buttons[i], true);
          any = true;
        }
      if (!any) {
        std::string fields;
        // Joins the option fields with slashes, so "left" and "right" are reported as
        // "left/right".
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
    case RowKind::button:
      break;
  }
}

// Traces that the block's value lies outside the range and clears shown, so that the adjusted
// number is not taken for the block's own at commit. A row without bounds is reported with "its
// range".
void FormPanel::pulledInto(Built& built, double value, double shown) {
  const std::string range = built.row->bounds ? formRange(*built.row->bounds) : std::string("its range");
  TRACE("ERROR: " + where() + ": " + built.row->field + " " + formNumber(value) + " is outside " + range + "; it opens at " +
        formNumber(shown) + " and the block keeps its value unless the " + kindName(built.row->kind) + " changes");
  built.shown = false;
}

// Listeners carry the row's index and a weak panel pointer rather than a reference to the entry,
// so an event that comes after the panel is gone finds nothing to call.
void FormPanel::wire(std::size_t index) {
  Built& built = built_[index];
  const Row& row = *built.row;
  // Captions have nothing to report, and a custom row gets no listener here; it takes part through
  // its own hooks.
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
      for (std::size_t b = 0; b < built.buttons.size(); ++b) {
        if (!row.toggles) {
          built.buttons[b]->addEventListener(platform::events::MouseEvent::CLICK, onChange);
          continue;
        }
        // The clicked toggle ends down whatever its click did, the others up: exactly one is down.
        built.buttons[b]->addEventListener(platform::events::MouseEvent::CLICK, Listener([weakSelf, index, b](Event&) {
                                             const auto panel = weakSelf.lock();
                                             if (!panel) return;
                                             const auto& buttons = panel->built_[index].buttons;
                                             // The toggles are settled before changed() runs,
                                             // because write() takes the code of the first
                                             // selected button. Clicking the second of three sets
                                             // them to up, down, up, and the second option's code
                                             // is stored.
                                             for (std::size_t i = 0; i < buttons.size(); ++i) formSelect(*buttons[i], i == b);
                                             panel->changed(index);
                                           }));
      }
      break;
    case RowKind::button:
      for (std::size_t i = 0; i < built.pushes.size(); ++i)
        built.pushes[i]->addEventListener(platform::events::MouseEvent::CLICK, Listener([weakSelf, index, i](Event&) {
                                            const auto panel = weakSelf.lock();
                                            if (!panel) return;
                                            const Built& at = panel->built_[index];
                                            const Row& clicked = *at.row;
                                            // A disabled button takes no click, however it came.
                                            if (!at.pushes[i]->get_enabled()) return;
                                            // The handler is given the field of the clicked
                                            // option, so one handler can serve several buttons of
                                            // the row.
                                            if (clicked.onClick) clicked.onClick(*panel, clicked.options[i].field);
                                          }));
      break;
    default: break;
  }
}

// Handles a user's change to one row. The row is marked touched first, because a commit started
// below looks at that mark; then come the visibility of dependent rows, the immediate writes, the
// hooks, and last the enabling of check boxes.
void FormPanel::changed(std::size_t index) {
  // A widget that outlives the pop-up (a chooser held by its picker) reaches no block any more.
  if (cleaned_) return;
  Built& built = built_[index];
  if (built.row->kind == RowKind::button) return;
  built.touched = true;
  if (built.row->kind == RowKind::choice) {
    const auto combo = std::static_pointer_cast<ComboBox>(built.widget);
    // Without a list, or with an index outside the options, the choice becomes -1, meaning none.
    // write() then stores nothing for the row, though onChoose is still called with -1.
    const std::int32_t at = combo->get_list() ? combo->get_selectedIndex() : -1;
    built.chosen = at >= 0 && static_cast<std::size_t>(at) < built.row->options.size() ? at : -1;
  }
  // Runs a full commit before the immediate writes below, so values held back for commit reach the
  // block first.
  if (built.row->commitsFirst) commit();
  // Only steppers and check boxes can drive shownBy, so other kinds skip the test. The layout is
  // redone just when a row really appeared or vanished.
  if ((built.row->kind == RowKind::stepper || built.row->kind == RowKind::check) && showRows()) {
    vBox->invalidate();
    requestResize();
  }
  const std::string& group = built.row->group;
  for (auto& other : built_) {
    // Three things bring a row into this write: being the changed one, a table that writes its
    // rows together, or sharing a non-empty group name. Rows kept for commit are left out even
    // then.
    const bool joins = &other == &built || table.together || (!group.empty() && other.row->group == group);
    // A colour is written by its own chooser's pick only.
    const bool own = other.row->kind != RowKind::color || &other == &built;
    if (joins && own && other.row->write != Write::atCommit) write(other, false);
  }
  // Locked after the writes, since a setter may have led to the block being removed or cleaned.
  const auto block = node.lock();
  if (built.row->afterRowWrite && built.row->write != Write::atCommit && block && !block->get_cleaned())
    built.row->afterRowWrite(*this, *block);
  // commit() ends by calling afterWrite() itself, so the two branches keep the table's hook from
  // running twice at this point.
  if (built.row->commits)
    commit();
  else
    afterWrite();
  // Comes last so that check boxes follow the radio buttons as they now stand.
  enableDependents();
}

// Stores matching rows at once, even those whose mode is atCommit, and does not mark them touched.
// An empty name matches nothing.
void FormPanel::writeNow(const std::string& field) {
  for (auto& built : built_)
    if (!field.empty() && built.row->field == field) write(built, false);
}

// Applies the shownBy conditions and returns whether a holder changed. With the condition "more
// than 1", a stepper going from 1 to 2 shows the row and gives true; going on to 3 gives false,
// and the caller is spared a new layout.
bool FormPanel::showRows() {
  bool any = false;
  for (auto& built : built_) {
    const auto& by = built.row->shownBy;
    if (!by || !by->when || !built.holder) continue;
    // A check box counts as 1 ticked and 0 clear.
    std::optional<double> number;
    if (const auto stepper = widgetAs<NumericStepper>(by->field))
      number = stepper->get_value();
    else if (const auto box = widgetAs<CheckBox>(by->field))
      number = box->get_selected() ? 1 : 0;
    // If the named field is neither a stepper nor a check box, the row keeps the visibility it
    // has.
    if (!number) continue;
    const bool shown = by->when(*number);
    if (built.holder->get_visible() == shown) continue;
    built.holder->set_visible(shown);
    any = true;
  }
  return any;
}

void FormPanel::afterWrite() {
  const auto block = node.lock();
  if (table.afterWrite && block && !block->get_cleaned()) table.afterWrite(*block);
}

// Stores one widget's value in the block, doing nothing when the block is gone or cleaned or the
// row has no widget. atCommit tells the final write from an immediate one. It does not look at
// touched, shown or the write mode; the callers decide that.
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
      // An immediate write passes through atOnceValue if the row has one, while a commit stores
      // the stepper's number as it is. The block can therefore hold a different value until the
      // commit.
      row.number.set(*block, !atCommit && row.atOnceValue ? row.atOnceValue(value) : value);
      break;
    }
    case RowKind::slider:
      if (row.number) row.number.set(*block, std::static_pointer_cast<HUISlider>(built.widget)->get_value());
      break;
    case RowKind::choice:
      // Called before the test for no choice, so the handler also hears of -1.
      if (row.onChoose) row.onChoose(*block, built.chosen);
      if (built.chosen < 0) break;
      if (row.text)
        row.text.set(*block, row.options[static_cast<std::size_t>(built.chosen)].caption);
      else if (row.code)
        row.code.set(*block, row.options[static_cast<std::size_t>(built.chosen)].code);
      break;
    case RowKind::radio: {
      if (!row.code) break;
      // Used when no button is selected. Without it, the block keeps the code it has.
      std::optional<std::int32_t> code = row.otherwise;
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        if (formSelected(*built.buttons[i])) {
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
    case RowKind::picker: {
      const platform::Dynamic item = std::static_pointer_cast<ComboBox>(built.widget)->get_selectedItem();
      // A null item means nothing was chosen, and the block then keeps its text.
      if (row.text && !item.isNull()) row.text.set(*block, item.toText());
      break;
    }
    default:
      break;
  }
}

// Gives every row its chance to be stored, then calls the table's hook even if nothing was
// written. The touched marks are not cleared here, so a second commit stores the touched rows
// again.
void FormPanel::commit() {
  // Taken once before the loop, so rows standing before the touched one in the table see the same
  // answer as those after it.
  const bool anyTouched = std::any_of(built_.begin(), built_.end(), [](const Built& b) { return b.touched; });
  for (auto& built : built_) {
    const Row& row = *built.row;
    // A custom row's hook runs whether or not something changed; it has to judge that for itself.
    if (row.kind == RowKind::custom && row.custom.commit && built.widget) row.custom.commit(*this, *built.widget);
    if (row.kind == RowKind::picker) closePickers(built);
    if (row.kind == RowKind::color && row.closeAtCommit && built.widget) {
      // A chooser left as it opened has nothing to take: its picker closes and the block keeps its colour.
      if (built.touched)
        std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->closePopup();
      else
        closePickers(built);
      // A colour row closed at commit is finished at this point and does not go through the write
      // below.
      continue;
    }
    // These rows have no separate commit step: their values are stored as they change.
    if (row.write == Write::atOnce) continue;
    // A touched row is stored in any case, and a table written together stores its rows once one
    // is touched. The other two conditions cover untouched rows and need shown. With bounds of
    // 0..10 and a block value of 15, such a row keeps 15 instead of taking the stepper's number.
    if (built.touched || (table.together && anyTouched) || (row.commitOnAnyChange && anyTouched && built.shown) ||
        (row.commitUntouched && built.shown))
      write(built, true);
  }
  afterWrite();
}

void FormPanel::closePickers(Built& built) {
  if (!built.widget) return;
  if (built.row->kind == RowKind::color) {
    // The open chooser is shared by the whole class, so it is cancelled only if it belongs to this
    // row. Without the test, one row would close another row's pop-up.
    if (ColorChooserEnhanced::get_current() == built.widget) ColorChooserEnhanced::cancelPopup();
  } else if (built.row->kind == RowKind::picker) {
    std::static_pointer_cast<ComboBox>(built.widget)->removeList();
  }
}

void FormPanel::cleanup() {
  // Set before anything is closed, so that an event raised by the closing below ends at the top of
  // changed() and does not write to the block.
  cleaned_ = true;
  rowsKey_.cancel();
  for (auto& built : built_) {
    // closePickers() covers colour and picker rows but not choice rows, so an open choice list is
    // removed here.
    if (built.row->kind == RowKind::choice && built.widget) std::static_pointer_cast<ComboBox>(built.widget)->removeList();
    if (built.row->kind == RowKind::custom && built.row->custom.cleanup && built.widget)
      built.row->custom.cleanup(*this, *built.widget);
    // A colour picked once the panel is gone would change the block outside any history entry.
    closePickers(built);
  }
}

// Finds a widget by field name, and the first match in table order wins. Radio and button rows are
// searched by the fields of their options, because each button has its own; the row's own field is
// not looked at for them.
std::shared_ptr<Component> FormPanel::widget(const std::string& field) const {
  for (const auto& built : built_) {
    if (built.row->kind == RowKind::radio) {
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        if (built.row->options[i].field == field) return built.buttons[i];
      continue;
    }
    if (built.row->kind == RowKind::button) {
      for (std::size_t i = 0; i < built.pushes.size(); ++i)
        if (built.row->options[i].field == field) return built.pushes[i];
      continue;
    }
    if (!field.empty() && built.row->field == field) return built.widget;
    if (built.row->lead && !field.empty()) {
      // In a row with a lead, two further names reach its parts: boxField gives the line that
      // holds caption and widget, labelField the caption itself.
      if (built.row->lead->boxField == field) return std::dynamic_pointer_cast<Component>(built.holder);
      if (built.row->lead->labelField == field) return built.label;
    }
  }
  return nullptr;
}

// Gives a row's current widget value as text, not the block's value, so the two may differ before
// a commit. "none" stands for no widget or no choice, and "-" for kinds without a single value;
// rowStates() lists those button by button.
std::string FormPanel::valueOf(const Built& built) const {
  const Row& row = *built.row;
  if (!built.widget) return "none";
  switch (row.kind) {
    case RowKind::caption: return std::static_pointer_cast<Label>(built.widget)->get_text();
    case RowKind::text: return platform::system::traceClip(formTextOf(*built.widget), kFormTraced);
    case RowKind::stepper: return formNumber(std::static_pointer_cast<NumericStepper>(built.widget)->get_value());
    case RowKind::slider: return formNumber(std::static_pointer_cast<HUISlider>(built.widget)->get_value());
    case RowKind::choice:
      return built.chosen < 0 ? "none" : row.options[static_cast<std::size_t>(built.chosen)].caption;
    case RowKind::check: return std::static_pointer_cast<CheckBox>(built.widget)->get_selected() ? "true" : "false";
    case RowKind::custom:
      return row.custom.describe ? row.custom.describe(*built.widget) : std::string("-");
    case RowKind::color: return formHex(std::static_pointer_cast<ColorChooserEnhanced>(built.widget)->get_value());
    case RowKind::picker: {
      const platform::Dynamic item = std::static_pointer_cast<ComboBox>(built.widget)->get_selectedItem();
      return item.isNull() ? std::string("none") : platform::system::traceClip(item.toText(), kFormTraced);
    }
    case RowKind::radio:
    case RowKind::button: break;
  }
  return "-";
}

// Makes one entry per radio or push button and one for each other row, so the result can be longer
// than the table.
std::vector<FormPanel::RowState> FormPanel::rowStates() const {
  std::vector<RowState> states;
  const auto shown = [this](const std::shared_ptr<Component>& widget) {
    // A widget counts as shown only if it and its containers below the panel are visible, so one
    // inside a hidden line is reported as hidden. The panel's own visibility is not considered.
    for (const platform::display::DisplayObject* at = widget.get(); at && at != this; at = at->get_parent().get())
      if (!at->get_visible()) return false;
    return widget != nullptr;
  };
  const auto state = [&](std::string kind, std::string field, std::string caption, std::string value,
                         const std::shared_ptr<Component>& widget) {
    // An empty field becomes "-", so the text lines built from these entries do not have a gap
    // after "field:".
    states.push_back({std::move(kind), field.empty() ? std::string("-") : std::move(field), std::move(caption),
                      std::move(value), widget && widget->get_enabled(), shown(widget), widget});
  };
  for (const auto& built : built_) {
    const Row& row = *built.row;
    if (row.kind == RowKind::radio) {
      for (std::size_t i = 0; i < built.buttons.size(); ++i)
        state("radio", row.options[i].field, row.options[i].caption, formSelected(*built.buttons[i]) ? "true" : "false",
              built.buttons[i]);
      continue;
    }
    if (row.kind == RowKind::button) {
      // The label is taken from the button as it is now rather than from the option, so a caption
      // changed after building is reported correctly.
      for (std::size_t i = 0; i < built.pushes.size(); ++i)
        state("button", row.options[i].field, built.pushes[i]->get_label(), built.pushes[i]->get_enabled() ? "enabled" : "disabled",
              built.pushes[i]);
      continue;
    }
    state(kindName(row.kind), row.field, row.caption, valueOf(built), built.widget);
  }
  return states;
}

// Gives the same row text as traceRows(), but without the boxes and without tracing it, for
// example "row: kind:check field:grid value:true" for a ticked box whose field is "grid".
std::vector<std::string> FormPanel::describeRows() const {
  std::vector<std::string> lines;
  for (const auto& row : rowStates()) lines.push_back("row: kind:" + row.kind + " field:" + row.field + " value:" + row.value);
  return lines;
}

// Returns x, y, width and height in stage coordinates, separated by commas. The four numbers are
// rounded separately, so 10.4 becomes 10 and 20.5 becomes 21. A null object or one off the stage
// gives an empty string.
std::string stageBox(const platform::display::DisplayObject* object) {
  const auto stage = object ? object->get_stage() : nullptr;
  if (!stage) return "";
  const auto r = object->getBounds(stage.get());
  return formNumber(std::round(r.x)) + "," + formNumber(std::round(r.y)) + "," + formNumber(std::round(r.width)) + "," +
         formNumber(std::round(r.height));
}

namespace {
// " box:x,y,w,h" of the object on the stage; nothing off the stage.
std::string formBox(const platform::display::DisplayObject* object) {
  const std::string box = stageBox(object);
  return box.empty() ? box : " box:" + box;
}
}  // namespace

// Answers the key set up in listenForRowsKey(). A row whose widget is null or off the stage is
// still listed, just without a box.
void FormPanel::traceRows() const {
  TRACE("settings panel " + table.helpKey + " of " + where() + ": " + std::to_string(built_.size()) + " rows");
  for (const auto& row : rowStates())
    TRACE("row: kind:" + row.kind + " field:" + row.field + " value:" + row.value + formBox(row.widget.get()));
  // The host's buttons, for whoever drives the panel with the pointer.
  const auto ok = hostOk.lock();
  const auto del = hostDelete.lock();
  // The line is written if at least one of the two buttons exists; the other then appears as its
  // bare name with no box after it.
  if (ok || del) TRACE("row host: ok" + formBox(ok.get()) + " delete" + formBox(del.get()));
}

}  // namespace ui::forms
