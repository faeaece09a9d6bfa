/*
 * Lets an author edit an achievement's icon, name and description and sends them to the server as
 * two separate requests. The text goes first through confirm, and its reply in restHandler updates
 * the record, tells the listeners and closes the window. A drawn icon is uploaded at once if the
 * achievement has an id, else it waits behind iconDirty_ until the create reply supplies one. The
 * session holds a sent upload, so its callbacks reach the window through weak pointers and it may
 * outlast the window.
 */
#include "editor/pickers/AchievementEditWindow.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/events/BuilderEvent.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/edits/AchievementEdits.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using namespace com::corvix::components;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace {
// 256 less a padding of 10 on both sides leaves 236; two buttons with a gap of 10 between them get
// (236 - 10) / 2 = 113 each.
constexpr int kInnerWidth = AchievementEditWindow::WIDTH - 2 * AchievementEditWindow::PADDING;
constexpr int kButtonWidth = (kInnerWidth - AchievementEditWindow::PADDING) / 2;

// A name or description that says nothing.
bool blank(const std::string& text) { return text.empty() || text == " "; }
}  // namespace

std::shared_ptr<AchievementEditWindow> AchievementEditWindow::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    const Dynamic& data) {
  auto window = makeWidget<AchievementEditWindow>(parent, xpos, ypos, data);
  // Building waits until the window is owned by a shared pointer, because build calls
  // shared_from_this, which cannot work inside the constructor.
  window->build();
  return window;
}

AchievementEditWindow::AchievementEditWindow(Dynamic data)
    : PopUp(WIDTH, HEIGHT), session_(EditorSession::current()), data_(std::move(data)) {}

void AchievementEditWindow::build() {
  iconDirty_ = false;
  isOpen_ = false;
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  auto box = VBox::create(self, PADDING, PADDING);
  box->set_spacing(PADDING);

  // Whether data_ is a record decides between changing and creating, here and again in confirm and
  // restHandler.
  const bool record = data_.isObject();
  std::string iconURL = logic::gameflow::Achievement::ICON_DEFAULT_URL;
  // Only a true "icon" field selects the achievement's own image; a missing, null or false one
  // leaves the default image.
  if (record && data_.field("icon").isBool() && data_.field("icon").asBool())
    iconURL = logic::gameflow::Achievement::achievementIconPath(recordId());
  // The button belongs to this window, so a strong pointer in its click handler would form a cycle
  // and keep both alive.
  const std::weak_ptr<AchievementEditWindow> weak = std::static_pointer_cast<AchievementEditWindow>(shared_from_this());
  iconBtn = IconButton::create(
      box, iconURL, 0, 0, "",
      [weak](Event&) {
        if (const auto window = weak.lock()) window->editIcon();
      },
      false, 0, ICON_SIZE);
  iconBtn->setSize(ICON_SIZE, ICON_SIZE);
  iconBtn->setIconSize(ICON_SIZE, ICON_SIZE);
  iconBtn->set_x((kInnerWidth - ICON_SIZE) / 2);

  // A new achievement and a record whose field is missing or null both start with an empty box.
  const auto text = [&](const char* name) {
    const Dynamic value = record ? data_.field(name) : Dynamic();
    return value.isNull() ? std::string() : value.toText();
  };
  Label::create(box, 0, 0, "Name");
  newName = InputText::create(box, 0, 0, text("label"));
  newName->setSize(kInnerWidth, 32);
  Label::create(box, 0, 0, "Description");
  newInfo = TextArea::create(box, 0, 0, text("info"));
  newInfo->setSize(kInnerWidth, 48);

  auto buttons = HBox::create(box, 0, 0);
  buttons->set_spacing(PADDING);
  ok = PushButton::create(buttons, 0, 0, record ? "Update" : "Create",
                          Listener::method(this, &AchievementEditWindow::confirm), kButtonWidth, 42);
  PushButton::create(buttons, 0, 0, "Cancel", Listener::method(this, &AchievementEditWindow::onCancel), kButtonWidth,
                     42);
  set_height(HEIGHT);
  set_width(WIDTH);
  // Set last: close does nothing while this is false.
  isOpen_ = true;
}

// Gives 0 when there is no record or its id is not a number. Callers take a value above 0 as an
// achievement the server already knows.
std::int32_t AchievementEditWindow::recordId() const {
  if (!data_.isObject()) return 0;
  const Dynamic id = data_.field("id");
  return id.isNumber() ? static_cast<std::int32_t>(id.asFloat()) : 0;
}

// --- the icon ---

void AchievementEditWindow::editIcon() {
  // Without a bitmap on the button there is nothing to copy, so the click does nothing.
  if (!iconBtn || !iconBtn->icon || !iconBtn->icon->get_bitmapData()) return;
  if (drawingWindow) return;  // one icon editor at a time
  // The editor draws on a clone, so the button keeps its picture until onDrawWindowClosed takes
  // over the result.
  auto cls = core::EntityClass::create(0, iconBtn->icon->get_bitmapData()->clone(), game::Level::MAP_FG);
  cls->set_id(-1);
  // Above this window, as the panel that opened it puts it on the overlay.
  const auto host = RunState::overlay ? std::static_pointer_cast<platform::display::DisplayObjectContainer>(RunState::overlay)
                                      : get_parent();
  drawingWindow = imageeditor::v2::SpriteEdit::create(host, cls, false);
  drawingWindow->addEventListener(com::corvix::components::WindowComponent::CLOSE,
                                  Listener::method(this, &AchievementEditWindow::onDrawWindowClosed));
}

void AchievementEditWindow::onDrawWindowClosed() {
  // Emptying the member first lets editIcon open a new editor, and makes a repeated close event
  // return at the next line.
  const auto editor = std::exchange(drawingWindow, nullptr);
  if (!editor) return;
  editor->removeEventListener(com::corvix::components::WindowComponent::CLOSE,
                              Listener::method(this, &AchievementEditWindow::onDrawWindowClosed));
  // Only a drawing on its way is kept; one waiting for the new achievement's id gives way to the newer one.
  if (imageRestClient_ && uploadSent_) {
    TRACE("wait for pending request...");
    return;
  }
  if (const auto image = editor->entityClass ? editor->entityClass->get_image() : nullptr; image && image->get_bitmapData())
    iconBtn->setIconData(image->get_bitmapData());
  // The client is made even when there is no id to upload to yet, so uploadPending() is true from
  // here on.
  if (!imageRestClient_) makeUploadClient();
  // For an existing achievement the icon goes out now, without waiting for "Update". For a new one
  // the flag makes restHandler send it after the create reply.
  if (recordId() > 0)
    uploadIcon();
  else
    iconDirty_ = true;
  if (session_->grid) session_->grid->set_modalLock(true);
}

// Prepares a request without sending it. Both callbacks release it from the session first and only
// then look for the window, so the release happens even when the window is gone.
void AchievementEditWindow::makeUploadClient() {
  const auto self = std::static_pointer_cast<AchievementEditWindow>(shared_from_this());
  const std::weak_ptr<EditorSession> session = session_;
  // The session lets go of a finished upload, whether or not its window is still there.
  const auto done = [session](const server::RESTClientEvent& reply) {
    if (const auto held = session.lock()) held->achievementUploads.release(reply);
  };
  uploadSent_ = false;
  imageRestClient_ = edits::achievementIconRequest(
      [weak = std::weak_ptr<AchievementEditWindow>(self), done](server::RESTClientEvent& reply) {
        done(reply);
        if (const auto window = weak.lock()) window->onUploadOK();
      },
      [weak = std::weak_ptr<AchievementEditWindow>(self), done](server::RESTClientEvent& reply) {
        // The alert is the request's; the icon stays to be uploaded.
        done(reply);
        // iconDirty_ is left as it was, unlike in onUploadOK, and dropping the client lets the
        // next uploadIcon make a fresh one.
        if (const auto window = weak.lock()) window->cleanUploadHandlers();
      });
}

// Needs a recordId() above 0, which both callers see to. Without a bitmap or the permission to
// save, nothing is sent and the prepared client stays.
void AchievementEditWindow::uploadIcon() {
  const auto bitmap = iconBtn && iconBtn->icon ? iconBtn->icon->get_bitmapData() : nullptr;
  if (!bitmap || !core::Perms::get_canSave()) return;
  // A failed upload let its client go: a later one gets a new client.
  if (!imageRestClient_) makeUploadClient();
  // The local pointer keeps the request alive through the call below even if a reply clears the
  // member meanwhile.
  const auto request = imageRestClient_;
  session_->achievementUploads.keep(request);
  // Set before sending: set afterwards, it could overwrite the reset made by a reply that came
  // during the call.
  uploadSent_ = true;
  edits::uploadAchievementIcon(*request, recordId(), bitmap->encode(bitmap->get_rect()));
}

void AchievementEditWindow::onUploadOK() {
  cleanUploadHandlers();
  iconDirty_ = false;
}

// The two fields change together: without a client there is nothing sent, and onDrawWindowClosed
// tests both before it drops a drawing.
void AchievementEditWindow::cleanUploadHandlers() {
  imageRestClient_ = nullptr;
  uploadSent_ = false;
}

// --- saving ---

void AchievementEditWindow::confirm() {
  // A save is already under way, so a second click must not create the achievement twice.
  if (client_) return;
  const std::string name = newName->get_text(), info = newInfo->get_text();
  // An empty text or a single space in either box leaves the window open and sends nothing.
  if (blank(name) || blank(info)) return;
  if (!core::Perms::get_canSave()) {
    // Without the permission to save, the button acts as "Cancel", so the opener gets "close".
    onCancel();
    return;
  }
  ok->set_enabled(false);
  const auto self = std::static_pointer_cast<AchievementEditWindow>(shared_from_this());
  const std::int32_t gameId = game::World::get_instance()->id;
  // The first callback handles a successful reply; the second goes straight to restDone, which
  // closes the window without "create" or "update".
  client_ = edits::achievementRequest(
      gameId, edits::whileAlive(self, [](AchievementEditWindow& w, server::RESTClientEvent& e) { w.restHandler(e); }),
      edits::whileAlive(self, [](AchievementEditWindow& w, server::RESTClientEvent&) { w.restDone(); }));
  const auto request = client_;
  if (data_.isObject())
    edits::updateAchievement(*request, name, info, recordId());
  else
    edits::createAchievement(*request, name, info, gameId);
}

void AchievementEditWindow::restHandler(server::RESTClientEvent& event) {
  // A listener may drop the last outside pointer to the window during the dispatch; this one keeps
  // it valid to the end.
  const auto keep = shared_from_this();
  const std::string name = newName->get_text(), info = newInfo->get_text();
  if (!data_.isObject()) {
    const auto id = edits::createdAchievementId(event.response);
    if (!id) {
      // Nothing the game could list: a failed save.
      ConnectionAlert::create("Unable to save achievement");
      restDone();
      return;
    }
    // From here recordId() returns the new id, which the upload below depends on. The record is
    // stored before the event goes out, so listeners that ask the window see it too.
    data_ = Dynamic::record({{"id", *id}, {"label", name}, {"info", info}, {"icon", iconDirty_}});
    dispatchEvent(std::make_shared<events::BuilderEvent>(CREATE, data_));
  } else {
    const std::int32_t id = recordId();
    // A copy: an "update" listener may change the list.
    const std::vector<Dynamic> achievements = logic::gameflow::Achievement::achievements;
    for (const Dynamic& achievement : achievements) {
      const Dynamic theirs = achievement.isObject() ? achievement.field("id") : Dynamic();
      // Records without a numeric id are skipped, as converting them would not give an id to
      // compare.
      if (!theirs.isNumber() || static_cast<std::int32_t>(theirs.asFloat()) != id) continue;
      achievement.setField("label", name);
      achievement.setField("info", info);
      if (!(achievement.field("icon").isBool() && achievement.field("icon").asBool()) && iconDirty_)
        achievement.setField("icon", true);
      // Sent from inside the loop, so once for each matching record, and not at all if the list
      // holds none.
      dispatchEvent(std::make_shared<events::BuilderEvent>(UPDATE));
    }
  }
  // Comes after the record has its id and before the window closes; the session then carries the
  // upload on.
  if (iconDirty_) uploadIcon();
  restDone();
}

void AchievementEditWindow::restDone() {
  // Cleared before closing, so savePending() is already false for whatever the closing sets off.
  client_ = nullptr;
  close();
}

void AchievementEditWindow::onCancel() {
  // As in restHandler, a "close" listener may let go of the window before close() has run.
  const auto keep = shared_from_this();
  dispatchEvent(std::make_shared<Event>(PopUp::CLOSE));
  close();
}

void AchievementEditWindow::close(Event* event) {
  if (!get_parent() || !isOpen_) return;
  // Cleared before the base class takes over, so a nested or later call returns at the check
  // above.
  isOpen_ = false;
  PopUp::close(event);
}

}  // namespace ui
