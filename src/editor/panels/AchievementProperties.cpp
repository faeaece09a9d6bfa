/*
 * Builds the property panel of an achievement block, with a picker of the game's achievements,
 * buttons to edit and delete them, a theme choice and a preview window. Filling the panel looks up
 * its widgets and loads the picker from a static list, which is fetched first when empty. Picking
 * a record writes its id to the block; after a create, update or delete the picker is emptied and
 * refilled from that list. The fetch and the delete each hold a client pointer while they run,
 * which blocks a second one. Closing takes down the windows, the backdrop and the subscriptions.
 */
#include "editor/panels/AchievementProperties.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/events/BuilderEvent.hpp"
#include "editor/edits/AchievementEdits.hpp"
#include "editor/pickers/AchievementEditWindow.hpp"
#include "game/World.hpp"
#include "hud/AchievementWindow.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::ComboBox;
using com::corvix::components::PushButton;
using logic::gameflow::Achievement;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace {

// Half of the picker's width of 200 less 5, so each of the two buttons is 97.5 wide.
constexpr double kAchievementButtonW = (200 - 5) / 2.0;

// A record without a finite numeric id counts as 0, the same value a block gets when its
// achievement is deleted.
std::int32_t achievementRecordId(const Dynamic& record) {
  const Dynamic id = record.isObject() ? record.field("id") : Dynamic();
  return id.isNumber() && std::isfinite(id.toNumber()) ? platform::system::num::toInt(id.toNumber()) : 0;
}

// A missing label becomes empty text, so sorting and comparing need no null check.
std::string achievementLabel(const Dynamic& record) {
  const Dynamic label = record.isObject() ? record.field("label") : Dynamic();
  return label.isNull() ? std::string() : label.toText();
}

void showAchievementWindow() {
  if (Achievement::achievementWin) Achievement::achievementWin->show();
}

// The picker of the game's achievements; the panel fills it.
forms::CustomRow achievementPickerRow() {
  forms::CustomRow row;
  // The column must already be held by a shared pointer, as shared_from_this() requires. The box
  // starts without items.
  row.create = [](forms::FormPanel&, com::corvix::components::VBox& column) -> std::shared_ptr<com::corvix::components::Component> {
    return ComboBox::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()), 0, 0,
                            "Select Achievement", nullptr, 200, 32);
  };
  row.describe = [](const com::corvix::components::Component& widget) {
    const Dynamic chosen = static_cast<const ComboBox&>(widget).get_selectedItem();
    return chosen.isNull() ? std::string("none") : platform::system::traceClip(achievementLabel(chosen), 64);
  };
  return row;
}

}  // namespace

const forms::Table& AchievementProperties::form() {
  // Built once on the first call and then shared by the panels, which is why the handlers take the
  // panel as an argument instead of capturing one.
  static const forms::Table table = [] {
    auto form = forms::Form<Achievement>("Achievement");
    form.custom("achievementPicker", achievementPickerRow())
        .buttons({{"Edit", "editBtn", 0}, {"Delete", "deleteBtn", 0}}, kAchievementButtonW, 32,
                 [](forms::FormPanel& panel, const std::string& field) {
                   // The cast holds because create() pairs this table with this class.
                   auto& self = static_cast<AchievementProperties&>(panel);
                   if (field == "editBtn")
                     self.editAchievement();
                   else
                     self.confirmDelete();
                 })
        .caption("Select a theme:");
    return hudThemeChoice(form, &showAchievementWindow).table();
  }();
  return table;
}

std::shared_ptr<PropertyLayout> AchievementProperties::create(const logic::NodePtr& node) {
  return make<AchievementProperties>(node, form());
}

// Gives 0 when the block is gone, is of another type or has no finite number as its id, so callers
// need no check of their own.
std::int32_t AchievementProperties::blockAid() const {
  const auto block = std::dynamic_pointer_cast<Achievement>(node.lock());
  const Dynamic aid = block ? block->get_aid() : Dynamic();
  return aid.isNumber() && std::isfinite(aid.toNumber()) ? platform::system::num::toInt(aid.toNumber()) : 0;
}

void AchievementProperties::setBlockAid(std::int32_t aid) {
  const auto block = std::dynamic_pointer_cast<Achievement>(node.lock());
  // The node is held weakly and may be released while a request or window is open; a cleaned block
  // is not written to.
  if (block && !block->get_cleaned()) block->set_aid(Dynamic(aid));
}

void AchievementProperties::refreshBlockAid() {
  // The block's own value as it stands, whatever it is: the window takes the loaded name, text and icon.
  const auto block = std::dynamic_pointer_cast<Achievement>(node.lock());
  if (block && !block->get_cleaned()) block->set_aid(block->get_aid());
}

void AchievementProperties::enableButtons(bool enabled) {
  for (const auto& button : {editBtn, deleteBtn})
    if (button) button->set_enabled(enabled);
}

void AchievementProperties::populate() {
  FormPanel::populate();
  // These names must match those the form declares. A widget that is not found leaves a null
  // pointer, which the later code checks for.
  achievementPicker = widgetAs<ComboBox>("achievementPicker");
  themePicker = widgetAs<ComboBox>("themePicker");
  editBtn = widgetAs<PushButton>("editBtn");
  deleteBtn = widgetAs<PushButton>("deleteBtn");
  for (const auto& button : {editBtn, deleteBtn})
    if (button) button->setSize(kAchievementButtonW, 32);
  // Both buttons act on a chosen record, so they stay off until one matches the block's id or is
  // picked.
  enableButtons(false);
  if (!achievementPicker) return;
  if (const auto block = node.lock()) {
    const Dynamic aid = std::static_pointer_cast<Achievement>(block)->get_aid();
    // Only reported: a negative or non-numeric id is left in the block. 0 passes without a
    // message, since it is what a block without an achievement holds.
    if (!(aid.isNumber() && platform::system::num::fitsInt(aid.toNumber()) && aid.toNumber() >= 0))
      TRACE("ERROR: " + block->toString() + ": aid " + platform::system::traceClip(aid.toText(), 64) +
            " is no achievement id; nothing is chosen and the block keeps it unless one is");
  }
  // The panel keeps this subscription, so a strong pointer in the listener could keep the panel
  // alive through itself.
  const std::weak_ptr<AchievementProperties> weak = std::static_pointer_cast<AchievementProperties>(shared_from_this());
  // Subscribed before the picker is filled, so a choice made while filling is heard as well.
  picked_ = achievementPicker->subscribe(Event::SELECT, Listener([weak](Event&) {
                                           if (const auto self = weak.lock()) self->setAchievement();
                                         }));
  // The list is static and outlives the panel, so a panel opened later reuses it without a
  // request.
  if (Achievement::achievements.empty()) {
    // Disabled before the request: a packaged answer comes back before the send returns.
    achievementPicker->set_enabled(false);
    fetchAchievements();
  } else {
    populateAchievements();
  }

  const auto block = std::dynamic_pointer_cast<Achievement>(node.lock());
  const auto& window = Achievement::achievementWin;
  // The preview belongs to editing: a live run, or a node that is no achievement block, gets none.
  if (RunState::live || !block) return;
  preview_.seeThrough();
  if (!window) return;
  window->set_aid(blockAid());
  // The theme is written back unchanged for the sake of its setter's effect, before the window is
  // marked for redraw and shown.
  block->set_theme(block->get_theme());
  window->needsRedraw = true;
  window->show();
  preview_.makeDraggable(window, HudPreview::placing(block));
}

// --- the game's list ---

void AchievementProperties::fetchAchievements() {
  // A client still set means a fetch is under way.
  if (fetchClient) return;
  const auto world = game::World::get_instance();
  const std::int32_t gameId = world ? world->id : 0;
  const auto self = std::static_pointer_cast<AchievementProperties>(shared_from_this());
  fetchClient = edits::achievementListRequest(
      gameId, edits::whileAlive(self, [](AchievementProperties& p, server::RESTClientEvent& e) { p.fetchHandler(e); }),
      edits::whileAlive(self, [](AchievementProperties& p, server::RESTClientEvent&) { p.fetchFail(); }));
  // This second reference keeps the request alive during the call: an answer that comes before the
  // send returns makes fetchDone() drop the member. The member must also be set before sending, or
  // the finished request would be stored after its own cleanup.
  const auto request = fetchClient;
  edits::fetchAchievements(*request, gameId);
}

void AchievementProperties::fetchHandler(server::RESTClientEvent& event) {
  // An answer without a readable list is handled like a failed request.
  const auto records = edits::gameAchievements(event.response);
  if (!records) {
    fetchFail();
    return;
  }
  for (const Dynamic& record : *records) Achievement::addAchievement(record);
  // Sorted before the picker is filled, because the picker takes the records in list order.
  sortAchievements();
  populateAchievements();
  if (achievementPicker) achievementPicker->set_enabled(true);
  fetchDone();
  // Done last, when the list holds the records that the block's id refers to.
  refreshBlockAid();
}

void AchievementProperties::fetchFail() {
  TRACE("ERROR! Achievement update failed.");
  fetchDone();
}

void AchievementProperties::fetchDone() {
  TRACE("reload complete, clean fetchClient");
  // Dropping the client is what allows another fetch.
  fetchClient = nullptr;
}

void AchievementProperties::sortAchievements() {
  // Case is ignored, so "apple" comes before "Banana", where a plain byte comparison would put the
  // capital first. Records with equal labels keep their order.
  std::stable_sort(Achievement::achievements.begin(), Achievement::achievements.end(), [](const Dynamic& a, const Dynamic& b) {
    return platform::system::Utf8::toLowerAscii(achievementLabel(a)) < platform::system::Utf8::toLowerAscii(achievementLabel(b));
  });
}

void AchievementProperties::emptyPicker() {
  if (!achievementPicker) return;
  achievementPicker->removeAll();
  // The box keeps its choice across an emptying (the list its place, a box without a list its record): one left
  // there would fall on another record, or on one that is gone.
  if (achievementPicker->get_list()) {
    achievementPicker->set_selectedIndex(-1);
  } else {
    achievementPicker->set_selectedIndex(-1);
    achievementPicker->set_selectedItem(Dynamic());
  }
}

void AchievementProperties::populateAchievements() {
  if (!achievementPicker) return;
  // Read once before filling, since selecting a record in the loop can write to the block.
  const std::int32_t aid = blockAid();
  // A copy: a choice made here reaches the block, whose window reads the list.
  const std::vector<Dynamic> records = Achievement::achievements;
  for (const Dynamic& record : records) {
    achievementPicker->addItem(record);
    // A block with id 7 gets the record whose id is 7 selected and the buttons turned on. With no
    // match nothing is selected and the buttons keep their state.
    if (achievementRecordId(record) == aid) {
      achievementPicker->set_selectedItem(record);
      enableButtons(true);
    }
  }
  // Added after the sorted records so that it stands at the end. The handlers recognise it by its
  // label, not by its id of -1.
  achievementPicker->addItem(Dynamic::record({{"id", -1}, {"label", NEW_ACHIEVEMENT}}));
}

// --- choosing and editing ---

void AchievementProperties::setAchievement() {
  if (!achievementPicker) return;
  const Dynamic chosen = achievementPicker->get_selectedItem();
  if (chosen.isNull()) return;
  const std::string label = achievementLabel(chosen);
  // Choosing this entry leaves the block's id alone; the block changes only once the edit window
  // reports a created achievement.
  if (label == NEW_ACHIEVEMENT) {
    openEditWin(Dynamic());
    return;
  }
  TRACE("Achievement selected:" + label);
  setBlockAid(achievementRecordId(chosen));
  enableButtons(true);
}

void AchievementProperties::editAchievement() {
  const Dynamic chosen = achievementPicker ? achievementPicker->get_selectedItem() : Dynamic();
  // The entry for a new achievement has no record behind it that could be edited.
  if (chosen.isNull() || achievementLabel(chosen) == NEW_ACHIEVEMENT) return;
  openEditWin(chosen);
}

void AchievementProperties::openEditWin(const Dynamic& record) {
  closeEditWin();
  // The backdrop goes into the overlay before the window, so that it lies beneath it.
  addModalBG();
  // Truncated to whole pixels: on a stage 801 wide, 400.5 - 128 = 272.5 becomes 272.
  editWin = AchievementEditWindow::create(RunState::overlay, std::trunc(RunState::WIDTH / 2.0 - 128),
                                          std::trunc(RunState::HEIGHT / 2.0 - 160), record);
  const std::weak_ptr<AchievementProperties> weak = std::static_pointer_cast<AchievementProperties>(shared_from_this());
  // A null record means a new achievement, so the window is heard for a creation; with a record it
  // is heard for an update. Closing is heard in both cases.
  if (record.isNull())
    editWinListeners_.add(*editWin, AchievementEditWindow::CREATE, Listener([weak](Event& e) {
                            if (const auto self = weak.lock()) self->onAchievementCreate(e);
                          }));
  else
    editWinListeners_.add(*editWin, AchievementEditWindow::UPDATE, Listener([weak](Event&) {
                            if (const auto self = weak.lock()) self->onAchievementUpdate();
                          }));
  editWinListeners_.add(*editWin, PopUp::CLOSE, Listener([weak](Event&) {
                          if (const auto self = weak.lock()) self->onAchievementClose();
                        }));
  // Off while the window is open, so neither another edit nor a delete can be started from the
  // buttons.
  enableButtons(false);
}

void AchievementProperties::onAchievementCreate(Event& event) {
  const auto* created = dynamic_cast<events::BuilderEvent*>(&event);
  // An event without a record changes nothing, and the backdrop stays until the window closes.
  if (!created || !created->data.isObject()) return;
  const Dynamic record = created->data;
  Achievement::addAchievement(record);
  sortAchievements();
  // Emptied first, or refilling would list each record twice.
  emptyPicker();
  populateAchievements();
  if (achievementPicker) {
    // Refilling selected the record the block had before, if it is listed, so the new one is
    // chosen explicitly and its id then reaches the block.
    const bool listed = achievementPicker->get_list() != nullptr;
    achievementPicker->set_selectedItem(record);
    // Only a picker whose list is made tells of the choice.
    if (!listed) setAchievement();
  }
  hideModal();
}

void AchievementProperties::onAchievementUpdate() {
  TRACE("achievement was updated");
  enableButtons(true);
  sortAchievements();
  emptyPicker();
  populateAchievements();
  hideModal();
  // Follows the sorting and refilling, so the block's setter runs against the list in its final
  // order.
  refreshBlockAid();
}

void AchievementProperties::onAchievementClose() {
  enableButtons(true);
  hideModal();
}

void AchievementProperties::closeEditWin() {
  if (!editWin) return;
  // The listeners go before the window is closed, so this close does not call
  // onAchievementClose(), which would turn the buttons on again.
  editWinListeners_.clear();
  editWin->close();
  hideModal();
}

void AchievementProperties::addModalBG() {
  // Removes an earlier backdrop first; two of them on top of each other would darken the stage
  // further, and only the last could be removed.
  hideModal();
  modalBg = std::make_shared<platform::display::Sprite>();
  auto& g = modalBg->get_graphics();
  g.beginFill(0x000000);
  g.drawRect(0, 0, RunState::WIDTH, RunState::HEIGHT);
  g.endFill();
  modalBg->set_alpha(0.7);
  if (RunState::overlay) RunState::overlay->addChild(modalBg);
}

void AchievementProperties::hideModal() {
  if (!modalBg) return;
  if (const auto parent = modalBg->get_parent()) parent->removeChild(modalBg);
  // With the pointer cleared, a repeated call returns at once. Several closing paths rely on that.
  modalBg = nullptr;
}

// --- deleting ---

void AchievementProperties::confirmDelete() {
  // An earlier question is closed so that only one is open at a time.
  if (confirmPop) confirmPop->close();
  confirmPop = ConfirmWindow::create(RunState::overlay, 0, 0, DELETE_QUESTION);
  const std::weak_ptr<AchievementProperties> weak = std::static_pointer_cast<AchievementProperties>(shared_from_this());
  // The answer is heard through a weak pointer, as the question can still be open when the panel
  // goes.
  confirmed_ = confirmPop->subscribe(ConfirmWindow::CONFIRM, Listener([weak](Event&) {
                                       if (const auto self = weak.lock()) self->deleteAchievement();
                                     }));
  confirmPop->set_targetObject(deleteBtn);
}

void AchievementProperties::deleteAchievement() {
  const Dynamic chosen = achievementPicker ? achievementPicker->get_selectedItem() : Dynamic();
  // A delete still under way, or an empty choice, makes a further confirmation do nothing.
  if (deleteClient || chosen.isNull()) return;
  const auto self = std::static_pointer_cast<AchievementProperties>(shared_from_this());
  deleteClient = edits::achievementDeleteRequest(
      achievementRecordId(chosen),
      edits::whileAlive(self, [](AchievementProperties& p, server::RESTClientEvent&) { p.deleteHandler(); }),
      edits::whileAlive(self, [](AchievementProperties& p, server::RESTClientEvent&) { p.deleteFail(); }));
  // Disabled before the request: a packaged answer comes back before the send returns.
  achievementPicker->set_enabled(false);
  if (deleteBtn) deleteBtn->set_enabled(false);
  // Held locally for the same reason as in fetchAchievements(): an early answer runs deleteDone(),
  // which drops the member during the call.
  const auto request = deleteClient;
  edits::deleteAchievement(*request);
}

void AchievementProperties::deleteHandler() {
  // The choice is read again from the picker, which was disabled before sending so that the user
  // could not change it meanwhile.
  const Dynamic chosen = achievementPicker ? achievementPicker->get_selectedItem() : Dynamic();
  if (chosen.isNull()) {
    deleteDone();
    return;
  }
  const std::int32_t id = achievementRecordId(chosen);
  auto& records = Achievement::achievements;
  // Matched by id; if the record has already left the list, the rest goes on unchanged.
  if (const auto it = std::find_if(records.begin(), records.end(), [id](const Dynamic& r) { return achievementRecordId(r) == id; });
      it != records.end())
    records.erase(it);
  emptyPicker();
  // The block still holds the deleted id here, but no record with it is left, so refilling does
  // not select the deleted achievement again.
  populateAchievements();
  deleteDone();
  // Only a delete the server made takes the achievement from the block.
  setBlockAid(0);
}

void AchievementProperties::deleteFail() {
  TRACE("ERROR! Achievement update failed.");
  // After a failure the list and the block stay as they were, and the delete can be tried again.
  deleteDone();
}

void AchievementProperties::deleteDone() {
  // Success and failure both end here, so the controls disabled for the request come back either
  // way.
  deleteClient = nullptr;
  if (achievementPicker) achievementPicker->set_enabled(true);
  if (deleteBtn) deleteBtn->set_enabled(true);
}

// --- closing ---

void AchievementProperties::commit() {
  FormPanel::commit();
  closeEditWin();
  preview_.end(true);
  // Hidden rather than closed, because the window is a static one shared beyond this panel.
  if (Achievement::achievementWin) Achievement::achievementWin->hide();
}

void AchievementProperties::cleanup() {
  FormPanel::cleanup();
  // Also when the block is deleted from the pop-up, which commits nothing: nothing of the panel stays up to
  // change a block that is gone or closed.
  closeEditWin();
  hideModal();
  if (confirmPop) confirmPop->close();
  // Cancelled so that a late confirmation or choice no longer reaches the panel.
  confirmed_.cancel();
  picked_.cancel();
  if (achievementPicker) achievementPicker->removeList();
  // Repeats the end of commit(), because cleanup can also come without a commit before it.
  preview_.end(true);
  if (Achievement::achievementWin) Achievement::achievementWin->hide();
}

}  // namespace ui::nodeproperties
