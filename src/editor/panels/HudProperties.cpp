/*
 * Builds the settings panels of the Bar, Cursor and Alert blocks from tables that pair their rows
 * with getters and setters of the block. A table is made on the first call of form() and then
 * shared by the panels of its kind, while create() binds it to one node. Bar and Alert go through
 * dimmedPanel for their fixed height and dimming; Cursor calls make directly. Alert also ties the
 * block's pop-up to the panel: create shows it, and commit hides it before the base commit runs.
 */
#include "editor/panels/HudProperties.hpp"

#include "logic/hud/Alert.hpp"
#include "logic/hud/Bar.hpp"
#include "logic/hud/Cursor.hpp"
#include "platform/display/DisplayObject.hpp"

namespace ui::nodeproperties {

using forms::Lead;
using forms::Write;
using logic::hud::Alert;
using logic::hud::Bar;
using logic::hud::Cursor;

namespace hud_properties {
// Both values go in on every step of either stepper; the bar is redrawn from them.
void redraw(forms::FormPanel&, Bar& bar) { bar.reset(true); }

// The caption before a colour chooser.
Lead colorCaption(const char* text, double width) { return {text, width, 32, 8, "", ""}; }

// The two panels of a fixed height that dim the workbench while open.
template <class P>
std::shared_ptr<P> dimmedPanel(const logic::NodePtr& node, const forms::Table& table) {
  auto panel = forms::FormPanel::make<P>(node, table);
  // make can come back empty. The empty pointer goes on to the caller, so create() may return
  // null, and the panel must not be touched before this test.
  if (!panel) return panel;
  // HEIGHT is looked up in P, so a class without that constant does not compile here;
  // CursorProperties has none and is made without this helper.
  panel->h = P::HEIGHT;
  panel->fadeBG = true;
  return panel;
}
}  // namespace hud_properties

const forms::Table& BarProperties::form() {
  using namespace hud_properties;
  // Static and shared, so the callbacks hold no panel or block: both reach them as arguments. Only
  // the two steppers carry redraw as a step after the write.
  static const forms::Table table = forms::Form<Bar>("Bar")
                                        .caption("Current value:")
                                        .stepper("barValue", 0, 0, 1).accessors(&Bar::get_val, &Bar::set_val)
                                        .afterRowWrite(&redraw)
                                        .caption("Max value:")
                                        .stepper("barMax", 0, 0, 1).accessors(&Bar::get_max, &Bar::set_max)
                                        .afterRowWrite(&redraw)
                                        .color("frameColor").beside(colorCaption("Frame:", 50))
                                        .accessors(&Bar::get_frameColor, &Bar::set_frameColor)
                                        .color("barColor").beside(colorCaption("Bar:", 50))
                                        .accessors(&Bar::get_barColor, &Bar::set_barColor)
                                        .together()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> BarProperties::create(const logic::NodePtr& node) {
  return hud_properties::dimmedPanel<BarProperties>(node, form());
}

const forms::Table& CursorProperties::form() {
  static const forms::Table table = forms::Form<Cursor>("Cursor").table();
  return table;
}

std::shared_ptr<PropertyLayout> CursorProperties::create(const logic::NodePtr& node) {
  return make<CursorProperties>(node, form());
}

const forms::Table& AlertProperties::form() {
  using namespace hud_properties;
  static const forms::Table table = forms::Form<Alert>("Alert")
                                        .text("header", 200, 32, Write::atCommit)
                                        .accessors(&Alert::get_header, &Alert::set_header)
                                        .text("message", 200, 32, Write::atCommit)
                                        .accessors(&Alert::get_message, &Alert::set_message)
                                        .text("button", 200, 32, Write::atCommit)
                                        .accessors(&Alert::get_buttonLabel, &Alert::set_buttonLabel)
                                        .color("bgColor").beside(colorCaption("Background:", 70)).closeAtCommit()
                                        .accessors(&Alert::get_bgColor, &Alert::set_bgColor)
                                        .color("btnColor").beside(colorCaption("Button:", 70)).closeAtCommit()
                                        .accessors(&Alert::get_btnColor, &Alert::set_btnColor)
                                        .color("textColor").beside(colorCaption("Text:", 70)).closeAtCommit()
                                        .accessors(&Alert::get_textColor, &Alert::set_textColor)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> AlertProperties::create(const logic::NodePtr& node) {
  // The pop-up is shown only if a panel was made, since without one no commit would follow to hide
  // it again. The block must also be an Alert whose comp exists.
  auto panel = hud_properties::dimmedPanel<AlertProperties>(node, form());
  // The pop-up shows what the panel edits while it is open.
  if (const auto alert = std::dynamic_pointer_cast<Alert>(node); panel && alert && alert->comp) alert->comp->set_visible(true);
  return panel;
}

void AlertProperties::commit() {
  // node is a weak reference: when the block is gone the cast gives null and the hiding is
  // skipped, while the base commit still runs.
  const auto alert = std::dynamic_pointer_cast<Alert>(node.lock());
  if (alert && alert->comp) alert->comp->set_visible(false);
  FormPanel::commit();
}

}  // namespace ui::nodeproperties
