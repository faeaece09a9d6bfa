#pragma once
// A settings panel as a table of rows. Each row is one widget kind with the field name the panel is known by
// (tests and the trace reach the widget through it), a binding to the block's own accessors or members, a
// write mode (at once, at commit, or both) and, for choices, the table between list positions and the codes
// the block keeps. `Form<B>` builds the table for block class B; `FormPanel` (FormPanel.hpp) shows it.
//
//   static const auto form = forms::Form<Switch>("Switch")
//       .radio({{"on", "on", 1}, {"off", "off", 0}}).accessors(&Switch::get_on, &Switch::set_on)
//       .caption("Type:")
//       .choice("type", 190, 32, "Number", forms::valueKinds()).kind(&Switch::get_dataType,
//                                                                    &Switch::invalidateLinks, &Switch::set_dataType)
//       .table();
//
// Quirks of one panel are hooks on its row (`atOnceValue`, `onChoose`, `onUnknown`); a row no kind covers is a
// custom row that builds its own widgets. Options shape a row further: a stepper's bounds and where they come
// in, a caption beside the widget, rows shown by another row's number, rows that write as one group, a change
// that runs the whole commit, a radio group drawn as toggle buttons; `afterWrite` follows every write.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "logic/Signal.hpp"

namespace com::corvix::components {
class Component;
class ComboBox;
class VBox;
}  // namespace com::corvix::components
namespace platform::display {
class DisplayObjectContainer;
}

namespace ui::forms {

enum class RowKind { caption, text, stepper, choice, radio, check, custom, slider, button, color, picker };
const char* kindName(RowKind kind);

// When a row's value reaches the block: on every change of its widget, when the host commits, or both. A row
// written at commit writes only when its widget was changed: opening and closing a panel writes nothing.
enum class Write { atOnce, atCommit, both };

// Where a stepper's bounds come in. Before its value: a value outside them opens at the stepper's start 0 pulled
// into them. After it: the value opens at the nearest bound. Either way the block keeps its value unless the
// stepper changes.
enum class BoundsOrder { beforeValue, afterValue };
struct Bounds {
  std::optional<double> minimum, maximum;  // none: unbounded on that side
  BoundsOrder order = BoundsOrder::beforeValue;
  bool holds(double v) const { return (!minimum || v >= *minimum) && (!maximum || v <= *maximum); }
};

// A row shown only while the number of another row (a stepper, or a check box as 1 ticked and 0 clear, by field
// name) satisfies `when`; the panel asks its host to lay out again when rows show or hide. A hidden row keeps its
// widget's state.
struct ShownBy {
  std::string field;
  std::function<bool(double)> when;
};

// A radio group drawn as toggle push buttons of this size at this x; a click leaves the clicked one down,
// whatever state the click toggled it to, and every other one up.
struct Toggles {
  double width = 0, height = 0, x = 0;
};

// One item of a choice or one button of a radio group: its caption, the code the block keeps for it, and
// (radio buttons) the button's own field name.
struct Option {
  std::string caption;
  std::string field;
  std::int32_t code = 0;
};

// The value kinds as panels offer them: "Number", "Text", "Number List", "Text List" (codes 2, 1, 3, 4).
const std::vector<Option>& valueKinds();
// A block class's list of named modes as choices, in list order. A choice bound to a text setting stores the
// chosen caption itself.
std::vector<Option> named(std::span<const std::string> names);

// A binding erased to the row's value type; the block is reached as Node and cast back by the builder.
template <class V>
struct Binding {
  std::function<V(const logic::Node&)> get;
  std::function<void(logic::Node&, const V&)> set;
  explicit operator bool() const { return get && set; }
};

class FormPanel;

// A caption on the left of a row's widget, the two on one line.
// A caption too short for its text takes the width the text needs. The row and the caption may go by field
// names of their own (empty: none).
struct Lead {
  std::string text;
  double width = 0, height = 0, y = 0;
  std::string boxField, labelField;
};

// A picker row's drop-down, built into the parent for the block (preselecting the block's value).
using PickerMaker = std::function<std::shared_ptr<com::corvix::components::ComboBox>(
    const std::shared_ptr<platform::display::DisplayObjectContainer>&, const logic::Node&)>;

// A row's widgets, made by a custom row into the column; the panel keeps them under the row's field name.
struct CustomRow {
  std::function<std::shared_ptr<com::corvix::components::Component>(FormPanel&, com::corvix::components::VBox&)> create;
  std::function<void(FormPanel&, com::corvix::components::Component&)> populate;
  std::function<std::string(const com::corvix::components::Component&)> describe;
  // Runs when the host commits; the row decides what it writes.
  std::function<void(FormPanel&, com::corvix::components::Component&)> commit;
  // Runs when the panel goes (after the commit, or alone when the block is deleted).
  std::function<void(FormPanel&, com::corvix::components::Component&)> cleanup;
};

struct Row {
  RowKind kind = RowKind::caption;
  std::string field;    // empty for captions
  std::string caption;  // a caption's text, a check box's or slider's label, a choice's default label
  double width = 0, height = 0;  // 0: the widget kit's own size
  Write write = Write::atOnce;
  std::int32_t decimals = 1;  // steppers, sliders' read-outs
  std::optional<Bounds> bounds;  // steppers (none: the stepper's own); a slider's range
  std::int32_t maxChars = 0;  // text fields: what the user may type; 0 is no limit
  // A caption left of the widget, the two in a row of their own in the column.
  std::optional<Lead> lead;
  // A change of the row first commits the panel's pending rows, then writes the row.
  bool commitsFirst = false;
  std::optional<ShownBy> shownBy;
  // A change of a row of a named group writes every row of that group written at once.
  std::string group;
  // A change also runs the panel's commit.
  bool commits = false;
  std::optional<Toggles> toggles;  // radio rows
  // Radio rows: the group the buttons exclude each other in (empty: the default group), and the buttons side
  // by side in one row.
  std::string radioGroup;
  bool across = false;
  // Text rows: a text area of several lines in place of a one-line field.
  bool area = false;
  // Sliders: the step, the caption's width and the y of the caption and read-out inside the slider (none: as drawn).
  std::optional<double> tick;
  double captionWidth = 0;
  std::optional<double> labelsY;
  // Colour rows: the host's commit closes the chooser's picker and takes the chooser's colour once more.
  bool closeAtCommit = false;
  // The row's widget goes right of the row before it, the two on one line.
  bool sameLine = false;
  // The commit writes the row even when its widget was not changed (not when the block's value could not be
  // shown: the block keeps it).
  bool commitUntouched = false;
  // Picker rows: the drop-down.
  PickerMaker makePicker;
  std::vector<Option> options;
  // The code a radio group reads as while none of its buttons is selected (by default the last button's).
  std::optional<std::int32_t> otherwise;
  // A row written at commit is also written when another row of the panel changed, not only its own widget
  // (a value the block's setter stores by another row's setting); never when it could not show the block's value.
  bool commitOnAnyChange = false;
  Binding<std::string> text;  // text fields, and choices of a named mode
  Binding<double> number;
  Binding<std::int32_t> code;
  Binding<bool> flag;
  CustomRow custom;
  // A check box enabled only while the radio button of this field name is selected; disabled, it is unticked
  // (after the change's own writes).
  std::string onlyWhile;
  // Button rows: what a click on the button of this field does. Buttons read and write nothing of the block.
  std::function<void(FormPanel&, const std::string& field)> onClick;

  // Hooks, for the quirks of one panel.
  // The value a stepper writes at once, from the widget's (the commit writes the widget's own).
  std::function<double(double)> atOnceValue;
  // Runs before a choice writes, with the chosen list index (-1: none).
  std::function<void(const logic::Node&, std::int32_t index)> onChoose;
  // Replaces the trace of a code that is none of the choices'.
  std::function<void(const logic::Node&, std::int32_t code)> onUnknown;

  // Runs after the row wrote at once, with the panel (its other rows by field name) and the block.
  std::function<void(FormPanel&, logic::Node&)> afterRowWrite;
  // The row writes once (with afterRowWrite) when the panel has opened, as if its widget had changed.
  bool applyAtOpen = false;

  bool hasHook() const { return atOnceValue || onChoose || onUnknown || afterRowWrite || kind == RowKind::custom; }
};

// What a form is: the panel's help key and its rows, top to bottom. `together`: every change writes every
// row written at once, as panels with one update handler for all their widgets do; once any row changed, the
// commit writes every row written at commit.
struct Table {
  std::string helpKey;
  // Whether a block is of the class the rows were bound for.
  std::function<bool(const logic::Node&)> accepts;
  std::vector<Row> rows;
  bool together = false;
  // Runs after each change has written the block and after each commit (a block's status drawn from its
  // settings, say).
  std::function<void(logic::Node&)> afterWrite;
};

namespace detail {
// Conversions between what a block keeps and what a row's widget holds. Whole-number settings take a
// widget's number truncated toward zero (and kept within 32 bits); a text that may be null reads as empty.
template <class To, class From>
To convert(const From& v) {
  if constexpr (std::is_same_v<To, From>) {
    return v;
  } else if constexpr (std::is_same_v<To, std::string> && std::is_same_v<From, std::optional<std::string>>) {
    return v ? *v : std::string();
  } else if constexpr (std::is_same_v<To, std::optional<std::string>> && std::is_same_v<From, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<To, bool> && std::is_arithmetic_v<From>) {
    return v != 0;
  } else if constexpr (std::is_integral_v<To> && std::is_floating_point_v<From>) {
    if (!(std::isfinite(v))) return To{};
    const double t = std::trunc(v);
    if (t <= double(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (t >= double(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(t);
  } else if constexpr (std::is_arithmetic_v<To> && std::is_arithmetic_v<From>) {
    return static_cast<To>(v);
  } else {
    static_assert(sizeof(To) == 0, "no conversion between this setting and the row's widget");
  }
}
template <class To, class From>
constexpr bool convertible() {
  if constexpr (std::is_same_v<To, From>) return true;
  else if constexpr (std::is_same_v<To, std::string> && std::is_same_v<From, std::optional<std::string>>) return true;
  else if constexpr (std::is_same_v<To, std::optional<std::string>> && std::is_same_v<From, std::string>) return true;
  else return std::is_arithmetic_v<To> && std::is_arithmetic_v<From>;
}
// A row whose kind does not take the bound setting: the table is wrong (traced when it is built).
void unboundRow(const Row& row, const char* why);
}  // namespace detail

// The typed builder of a Table for block class B. Row methods append a row; binding and write methods set
// the last one.
template <class B>
class Form {
 public:
  explicit Form(std::string helpKey) {
    table_.helpKey = std::move(helpKey);
    table_.accepts = [](const logic::Node& n) { return dynamic_cast<const B*>(&n) != nullptr; };
  }

  Form& caption(std::string text, double w = 0, double h = 0) {
    return add(RowKind::caption, {}, std::move(text), w, h, Write::atOnce);
  }
  Form& text(std::string field, double w, double h, Write write = Write::atOnce) {
    return add(RowKind::text, std::move(field), {}, w, h, write);
  }
  Form& stepper(std::string field, double w, double h, std::int32_t decimals, Write write = Write::atOnce) {
    add(RowKind::stepper, std::move(field), {}, w, h, write);
    table_.rows.back().decimals = decimals;
    return *this;
  }
  Form& choice(std::string field, double w, double h, std::string defaultLabel, std::vector<Option> options) {
    add(RowKind::choice, std::move(field), std::move(defaultLabel), w, h, Write::atOnce);
    table_.rows.back().options = std::move(options);
    return *this;
  }
  // A stepper without a size of its own keeps the kit's.
  Form& stepper(std::string field, std::int32_t decimals, Write write = Write::atOnce) {
    return stepper(std::move(field), 0, 0, decimals, write);
  }
  // One row of buttons of the default group; each button has its own field name.
  Form& radio(std::vector<Option> buttons, std::optional<std::int32_t> otherwise = std::nullopt) {
    add(RowKind::radio, buttons.empty() ? std::string() : buttons.front().field, {}, 0, 0, Write::atOnce);
    table_.rows.back().otherwise = otherwise ? otherwise : (buttons.empty() ? std::nullopt : std::optional(buttons.back().code));
    table_.rows.back().options = std::move(buttons);
    return *this;
  }
  // A radio group of toggle push buttons (Toggles); each button has its own field name.
  Form& toggles(std::vector<Option> buttons, double w, double h, double x) {
    radio(std::move(buttons));
    table_.rows.back().toggles = Toggles{w, h, x};
    return *this;
  }
  Form& check(std::string field, std::string label, double w = 0, double h = 0) {
    return add(RowKind::check, std::move(field), std::move(label), w, h, Write::atOnce);
  }
  // A captioned slider over [min, max]; a value outside opens on the nearest end.
  Form& slider(std::string field, std::string label, double w, double h, double min, double max,
               Write write = Write::atOnce) {
    add(RowKind::slider, std::move(field), std::move(label), w, h, write);
    table_.rows.back().bounds = Bounds{min, max, BoundsOrder::afterValue};
    return *this;
  }
  // Push buttons of `w` x `h` side by side in a row of their own (a single one straight in the column), each with
  // its own field name; a click runs `onClick` with the panel and that name.
  Form& buttons(std::vector<Option> buttons, double w, double h,
                std::function<void(FormPanel&, const std::string& field)> onClick) {
    add(RowKind::button, buttons.empty() ? std::string() : buttons.front().field, {}, w, h, Write::atOnce);
    table_.rows.back().options = std::move(buttons);
    table_.rows.back().onClick = std::move(onClick);
    return *this;
  }
  // A colour chooser without alpha; the colour of its "color" event goes into the block at once.
  Form& color(std::string field) { return add(RowKind::color, std::move(field), {}, 0, 0, Write::atOnce); }
  // A drop-down made by `maker`; the chosen item's text goes into the block, nothing while none is chosen.
  Form& picker(std::string field, PickerMaker maker) {
    add(RowKind::picker, std::move(field), {}, 0, 0, Write::atOnce);
    table_.rows.back().makePicker = std::move(maker);
    return *this;
  }
  Form& custom(std::string field, CustomRow row) {
    add(RowKind::custom, std::move(field), {}, 0, 0, Write::atOnce);
    table_.rows.back().custom = std::move(row);
    return *this;
  }

  // The last row reads and writes a member of the block.
  template <class M, class C>
  Form& member(M C::*field) {
    static_assert(std::is_base_of_v<C, B>);
    return bind<M>([field](const B& b) -> M { return b.*field; }, [field](B& b, const M& v) { b.*field = v; });
  }
  // The last row reads through a getter and writes through a setter of the block.
  template <class G, class S>
  Form& accessors(G getter, S setter) {
    using M = std::decay_t<std::invoke_result_t<G, const B&>>;
    return bind<M>([getter](const B& b) -> M { return std::invoke(getter, b); },
                   [setter](B& b, const M& v) { std::invoke(setter, b, v); });
  }
  // A choice of the kind of the block's value: the links that do not fit the new kind go first, then the
  // block takes it; the block's current kind again keeps every link.
  template <class G, class I, class S>
  Form& kind(G getter, I invalidate, S setter) {
    using M = std::decay_t<std::invoke_result_t<G, const B&>>;
    return bind<M>([getter](const B& b) -> M { return std::invoke(getter, b); },
                   [invalidate, setter](B& b, const M& v) {
                     std::invoke(invalidate, b, v);
                     std::invoke(setter, b, v);
                   });
  }
  Form& write(Write mode) {
    table_.rows.back().write = mode;
    return *this;
  }
  Form& commitOnAnyChange() {
    table_.rows.back().commitOnAnyChange = true;
    return *this;
  }
  Form& maxChars(std::int32_t count) {
    table_.rows.back().maxChars = count;
    return *this;
  }
  // The last row's widget goes on one line after a caption of this size (the caption at y within the line).
  Form& lead(std::string text, double w, double h, double y = 0) {
    table_.rows.back().lead = Lead{std::move(text), w, h, y, "", ""};
    return *this;
  }
  // The last row's widget after a caption given whole (its field names too).
  Form& beside(Lead caption) {
    table_.rows.back().lead = std::move(caption);
    return *this;
  }
  Form& area() {
    table_.rows.back().area = true;
    return *this;
  }
  Form& tick(double step) {
    table_.rows.back().tick = step;
    return *this;
  }
  Form& sliderLabels(double captionWidth, std::optional<double> y) {
    table_.rows.back().captionWidth = captionWidth;
    table_.rows.back().labelsY = y;
    return *this;
  }
  Form& radioGroup(std::string name, bool across) {
    table_.rows.back().radioGroup = std::move(name);
    table_.rows.back().across = across;
    return *this;
  }
  // The last row goes on the line of the row before it, to its right.
  Form& sameLine() {
    table_.rows.back().sameLine = true;
    return *this;
  }
  // The last row goes by this field name (a caption a panel enables and disables, say).
  Form& fieldName(std::string name) {
    table_.rows.back().field = std::move(name);
    return *this;
  }
  Form& closeAtCommit() {
    table_.rows.back().closeAtCommit = true;
    return *this;
  }
  Form& commitUntouched() {
    table_.rows.back().commitUntouched = true;
    return *this;
  }
  Form& afterRowWrite(std::function<void(FormPanel&, B&)> hook, bool atOpen = false) {
    table_.rows.back().afterRowWrite = [hook](FormPanel& p, logic::Node& n) { hook(p, static_cast<B&>(n)); };
    table_.rows.back().applyAtOpen = atOpen;
    return *this;
  }
  Form& commitFirst() {
    table_.rows.back().commitsFirst = true;
    return *this;
  }
  Form& atOnceValue(std::function<double(double)> hook) {
    table_.rows.back().atOnceValue = std::move(hook);
    return *this;
  }
  Form& onChoose(std::function<void(const B&, std::int32_t)> hook) {
    table_.rows.back().onChoose = [hook](const logic::Node& n, std::int32_t i) { hook(static_cast<const B&>(n), i); };
    return *this;
  }
  Form& onUnknown(std::function<void(const B&, std::int32_t)> hook) {
    table_.rows.back().onUnknown = [hook](const logic::Node& n, std::int32_t c) { hook(static_cast<const B&>(n), c); };
    return *this;
  }
  // The last check box is enabled only while the radio button `field` is selected.
  Form& onlyWhile(std::string field) {
    table_.rows.back().onlyWhile = std::move(field);
    return *this;
  }
  Form& together() {
    table_.together = true;
    return *this;
  }
  // Options of the last row.
  Form& bounds(std::optional<double> minimum, std::optional<double> maximum,
               BoundsOrder order = BoundsOrder::beforeValue) {
    table_.rows.back().bounds = Bounds{minimum, maximum, order};
    return *this;
  }
  Form& beside(std::string caption) {
    table_.rows.back().lead = Lead{std::move(caption), 50, 32, 6, "", ""};
    return *this;
  }
  Form& shownBy(std::string field, std::function<bool(double)> when) {
    table_.rows.back().shownBy = ShownBy{std::move(field), std::move(when)};
    return *this;
  }
  Form& group(std::string name) {
    table_.rows.back().group = std::move(name);
    return *this;
  }
  Form& commits() {
    table_.rows.back().commits = true;
    return *this;
  }
  // A radio group with none of its buttons selected leaves the block's code as it is.
  Form& noneKeeps() {
    table_.rows.back().otherwise.reset();
    return *this;
  }
  Form& afterWrite(std::function<void(B&)> hook) {
    table_.afterWrite = [hook](logic::Node& n) { hook(static_cast<B&>(n)); };
    return *this;
  }
  Table table() const { return table_; }

 private:
  Form& add(RowKind kind, std::string field, std::string caption, double w, double h, Write write) {
    Row row;
    row.kind = kind;
    row.field = std::move(field);
    row.caption = std::move(caption);
    row.width = w;
    row.height = h;
    row.write = write;
    table_.rows.push_back(std::move(row));
    return *this;
  }

  template <class V, class M>
  static Binding<V> erase(std::function<M(const B&)> get, std::function<void(B&, const M&)> set) {
    return {[get](const logic::Node& n) { return detail::convert<V>(get(static_cast<const B&>(n))); },
            [set](logic::Node& n, const V& v) { set(static_cast<B&>(n), detail::convert<M>(v)); }};
  }

  template <class M>
  Form& bind(std::function<M(const B&)> get, std::function<void(B&, const M&)> set) {
    Row& row = table_.rows.back();
    const auto bindAs = [&](auto& slot) {
      using V = std::decay_t<decltype(slot.get(std::declval<const logic::Node&>()))>;
      if constexpr (detail::convertible<V, M>() && detail::convertible<M, V>())
        slot = erase<V, M>(get, set);
      else
        detail::unboundRow(row, "the setting's type does not fit the row's widget");
    };
    switch (row.kind) {
      case RowKind::text:
      case RowKind::picker: bindAs(row.text); break;
      case RowKind::stepper:
      case RowKind::slider: bindAs(row.number); break;
      case RowKind::choice:
        if constexpr (detail::convertible<std::string, M>() && detail::convertible<M, std::string>())
          bindAs(row.text);
        else
          bindAs(row.code);
        break;
      case RowKind::radio:
      case RowKind::color: bindAs(row.code); break;
      case RowKind::check: bindAs(row.flag); break;
      default: detail::unboundRow(row, "the row's kind takes no setting"); break;
    }
    return *this;
  }

  Table table_;
};

}  // namespace ui::forms
