/*
 * Edits the Leaderboard block: a change of order, theme, background or page size is written to the
 * block and the board's window is shown again. Outside live play, populate also lays that window
 * over the level through preview_, where a drag stores its position; in live play it disables some
 * of the controls and stops there. cleanup ends the preview and hides the window. The score reset
 * runs apart from the form: confirmReset asks, resetScores sends one request at a time, and
 * resetDone makes the panel ready for another.
 */
#include "editor/panels/LeaderboardProperties.hpp"

#include <initializer_list>
#include <memory>
#include <string>

#include "base/RunState.hpp"
#include "core/Perms.hpp"
#include "editor/edits/LeaderboardEdits.hpp"
#include "editor/level/Grid.hpp"
#include "game/World.hpp"
#include "hud/LeaderboardWindow.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::PushButton;
using logic::gameflow::Leaderboard;
using platform::events::Event;
using platform::events::Listener;

namespace {

// The board's window shows every change at once.
void showBoard() {
  // The window is shared by the class and may not exist; a change then goes to the block alone.
  if (Leaderboard::lbWindow) Leaderboard::lbWindow->show();
}

// "Max per page:" and its stepper, 3 to 12 (the maximum set first), the block's value.
forms::CustomRow leaderboardPageRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel&, com::corvix::components::VBox& column) -> std::shared_ptr<com::corvix::components::Component> {
    const auto line = com::corvix::components::HBox::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(
        column.shared_from_this()));
    com::corvix::components::Label::create(line, 0, 0, "Max per page:")->setSize(95, 32);
    auto stepper = NumericStepper::create(line);
    stepper->set_maximum(12);
    stepper->set_minimum(3);
    return stepper;
  };
  row.populate = [](forms::FormPanel& panel, com::corvix::components::Component& widget) {
    auto& stepper = static_cast<NumericStepper&>(widget);
    if (const auto block = std::dynamic_pointer_cast<Leaderboard>(panel.node.lock())) stepper.set_value(block->get_mpp());
    // The stepper keeps this listener, so a strong pointer to its own panel could close a cycle
    // and keep both alive.
    const std::weak_ptr<forms::FormPanel> weak = std::static_pointer_cast<forms::FormPanel>(panel.shared_from_this());
    // Added after set_value, so filling the row from the block does not run this handler and write
    // the value back.
    stepper.addEventListener(Event::CHANGE, Listener([weak](Event& e) {
                               const auto self = weak.lock();
                               const auto block = self ? std::dynamic_pointer_cast<Leaderboard>(self->node.lock()) : nullptr;
                               const auto* changed = dynamic_cast<NumericStepper*>(e.get_target().get());
                               // The block is looked up on each change and may be gone or cleaned
                               // by then; in either case nothing is written and the window is not
                               // shown.
                               if (!block || !changed || block->get_cleaned()) return;
                               block->set_mpp(forms::detail::convert<std::int32_t>(changed->get_value()));
                               showBoard();
                             }));
  };
  row.describe = [](const com::corvix::components::Component& widget) {
    return platform::system::num::numberToString(static_cast<const NumericStepper&>(widget).get_value());
  };
  return row;
}

}  // namespace

const forms::Table& LeaderboardProperties::form() {
  static const forms::Table table = [] {
    auto form = forms::Form<Leaderboard>("Leaderboard");
    form.check("reverse", "Lowest scores first")
        .accessors(&Leaderboard::get_reverse,
                   [](Leaderboard& b, bool v) {
                     b.set_reverse(v);
                     showBoard();
                   })
        .caption("Select a theme:");
    // hudThemeChoice adds its row to the same form and returns it, so the rest of the chain
    // continues the table begun above.
    return hudThemeChoice(form, &showBoard)
        .check("fade", "Transparent background")
        .accessors(&Leaderboard::get_fade,
                   [](Leaderboard& b, bool v) {
                     b.set_fade(v);
                     showBoard();
                   })
        .custom("pageStepper", leaderboardPageRow())
        .buttons({{"Reset All Scores", "resetButton", 0}}, 200, 32,
                 [](forms::FormPanel& panel, const std::string&) { static_cast<LeaderboardProperties&>(panel).confirmReset(); })
        .table();
  }();
  return table;
}

std::shared_ptr<PropertyLayout> LeaderboardProperties::create(const logic::NodePtr& node) {
  return make<LeaderboardProperties>(node, form());
}

void LeaderboardProperties::populate() {
  // The lookups below need the rows' widgets, so the base comes first. A lookup can give null,
  // hence the tests before each use.
  FormPanel::populate();
  reverse = widgetAs<CheckBox>("reverse");
  fade = widgetAs<CheckBox>("fade");
  themePicker = widgetAs<ComboBox>("themePicker");
  pageStepper = widgetAs<NumericStepper>("pageStepper");
  resetButton = widgetAs<PushButton>("resetButton");
  for (const auto& box : {reverse, fade})
    if (box) box->setSize(200, 32);
  // The longer caption gets the row's width.
  if (fade && fade->get_labelWidget()) fade->get_labelWidget()->setSize(200, 18);
  // Resetting needs the permission to save; live play disables the button below whatever the
  // permission says.
  if (resetButton) resetButton->set_enabled(core::Perms::get_canSave());

  const auto block = std::dynamic_pointer_cast<Leaderboard>(node.lock());
  // The theme and background controls are not disabled here. The return comes before the preview
  // starts, so in live play the graph is not made see-through and the window cannot be dragged.
  if (RunState::live) {
    for (const auto& control : std::initializer_list<std::shared_ptr<com::corvix::components::Component>>{pageStepper, reverse, resetButton})
      if (control) control->set_enabled(false);
    return;
  }
  preview_.seeThrough();
  // The graph is already see-through at this point; without a window or a block only the window's
  // display and the drag are left out.
  const auto& window = Leaderboard::lbWindow;
  if (!window || !block) return;
  // Marked before show(), so the window is drawn anew for this block instead of showing what it
  // held.
  window->needsRedraw = true;
  window->show();
  preview_.makeDraggable(window, HudPreview::placing(block));
}

void LeaderboardProperties::commit() {
  FormPanel::commit();
  // The order is written once more, straight from the box; without a box it is stored as false.
  if (const auto block = std::dynamic_pointer_cast<Leaderboard>(node.lock()); block && !block->get_cleaned())
    block->set_reverse(reverse && reverse->get_selected());
}

void LeaderboardProperties::cleanup() {
  FormPanel::cleanup();
  preview_.end();
  if (const auto& window = Leaderboard::lbWindow) {
    window->hide();
    // Sets the layer to the one already chosen. The choice stays the same, but the setter runs
    // again after the preview has altered how the layers look.
    Grid::set_editingLayer(Grid::get_editingLayer());
    window->needsRedraw = true;
  }
}

void LeaderboardProperties::confirmReset() {
  // confirmPop is weak, so it is empty once the earlier question is gone. One still open is closed
  // first, so two questions never wait for the same panel.
  if (const auto open = confirmPop.lock()) open->close();
  const auto pop = ConfirmWindow::create(RunState::overlay, 0, 0, RESET_QUESTION);
  confirmPop = pop;
  // Held by the confirmation: the reset goes whenever it is confirmed.
  const auto self = std::static_pointer_cast<LeaderboardProperties>(shared_from_this());
  pop->addEventListener(ConfirmWindow::CONFIRM, Listener([self](Event&) { self->resetScores(); }));
  pop->set_targetObject(resetButton);
}

void LeaderboardProperties::resetScores() {
  if (resetButton) resetButton->set_enabled(false);
  // A client is held while a request is under way. A second confirmation stops here, and the
  // button stays disabled until resetDone.
  if (resetClient) return;
  const auto world = game::World::get_instance();
  const std::int32_t gameId = world ? world->id : 0;
  const auto self = std::static_pointer_cast<LeaderboardProperties>(shared_from_this());
  resetClient = edits::leaderboardResetRequest(
      gameId, edits::whileAlive(self, [](LeaderboardProperties& panel, server::RESTClientEvent&) { panel.resetDone(); }));
  // A copy of its own: resetDone clears the member, and the client must outlive the call below
  // even if the answer arrives during it.
  const auto request = resetClient;
  edits::resetLeaderboard(*request, gameId);
}

void LeaderboardProperties::resetDone() {
  TRACE("reload complete, clean client");
  // Clearing the client lets the next resetScores pass its test, so this goes before the button is
  // enabled.
  resetClient = nullptr;
  if (resetButton) resetButton->set_enabled(true);
  Leaderboard::lastScore.reset();
}

}  // namespace ui::nodeproperties
