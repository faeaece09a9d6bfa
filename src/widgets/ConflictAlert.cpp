/*
 * Builds a two-choice dialog on the overlay and turns each button press into one event followed by
 * removal from the display list. Creation works out the centred position first, then makes the
 * widget, sizes it and fills it with a column of title, message and button row. Both handlers
 * dispatch before they close, so a listener still finds the dialog on its parent.
 */
#include "widgets/ConflictAlert.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using namespace com::corvix::components;
using platform::events::Listener;

namespace {

// The stage's pixel size: the overlay's stage, else the running application's.
std::shared_ptr<platform::display::Stage> stageOfOverlay() {
  if (RunState::overlay)
    if (auto stage = RunState::overlay->findStage()) return stage;
  auto* app = platform::app::Application::current();
  return app ? app->stage() : nullptr;
}

}  // namespace

std::shared_ptr<ConflictAlert> ConflictAlert::create(const std::string& message,
                                                     const std::vector<std::string>& buttonLabels) {
  // Any density of 1 or less counts as 1, so the divisions below never divide by zero or enlarge
  // the stage. The fallback sizes are multiplied by it so that the same division gives back the
  // logical size.
  const double density = RunState::screenDensity > 1 ? RunState::screenDensity : 1;
  double stageW = RunState::WIDTH * density;
  double stageH = RunState::HEIGHT * density;
  if (auto stage = stageOfOverlay()) {
    stageW = stage->get_stageWidth();
    stageH = stage->get_stageHeight();
  } else {
    TRACE("ConflictAlert: no stage; centred on the logical stage size");
  }
  // Stage pixels become logical units before centring. A 1600 × 1200 stage at density 2 is 800 ×
  // 600, so x is 220 - 48 = 172 and y is 222.5 cut to 222, less 48 = 174.
  const double x = std::trunc((stageW / density - WIDTH) / 2) - 48;
  const double y = std::trunc((stageH / density - HEIGHT) / 2) - 48;
  if (!RunState::overlay) TRACE("ConflictAlert: no overlay to show on: " + message);
  auto alert = makeWidget<ConflictAlert>(RunState::overlay, x, y);
  alert->set_width(WIDTH);
  alert->set_height(HEIGHT);
  alert->build(message, buttonLabels);
  return alert;
}

ConflictAlert::ConflictAlert() : PopUp(100, 100) {}

// Needs an instance already owned by a shared pointer, because shared_from_this() throws inside
// the constructor. Labels beyond the second are traced but not used.
void ConflictAlert::build(const std::string& text, const std::vector<std::string>& buttonLabels) {
  if (buttonLabels.size() != 2) TRACE("ConflictAlert: expected two button labels, got " + std::to_string(buttonLabels.size()));
  const auto labelAt = [&](std::size_t i) { return i < buttonLabels.size() ? buttonLabels[i] : std::string(); };
  auto self = std::static_pointer_cast<DisplayObjectContainer>(shared_from_this());
  auto box = VBox::create(self);
  box->set_spacing(10);
  title = Label::create(box, 8, 0, "Conflict Found!");
  title->set_scaleX(2);
  title->set_scaleY(2);
  message = Label::create(box, 8, 0, text);
  message->setSize(400, 32);
  auto row = HBox::create(box);
  saveButton = PushButton::create(row, 0, 0, labelAt(0), Listener::method(this, &ConflictAlert::onSave), 160, 32);
  cancelButton = PushButton::create(row, 0, 0, labelAt(1), Listener::method(this, &ConflictAlert::onCancel), 160, 32);
  box->move(16, 16);
}

void ConflictAlert::onSave() {
  // A listener or the removal in close() may drop the last outside reference; this one keeps the
  // object alive until the handler returns.
  auto keep = shared_from_this();
  TRACE("conflict resolved - save update");
  dispatchEvent(std::make_shared<platform::events::Event>(CONFLICT_OVERWRITE));
  close();
}

void ConflictAlert::onCancel() {
  auto keep = shared_from_this();
  TRACE("conflict resolved - cancel update");
  dispatchEvent(std::make_shared<platform::events::Event>(CONFLICT_REVERT));
  close();
}

// Without a parent this does nothing, so a repeated close is harmless.
void ConflictAlert::close(platform::events::Event*) {
  if (auto parent = get_parent())
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
