#include "editor/behavior/BehaviorWindowContent.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/level/Grid.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Trace.hpp"
#include "util/Metrics.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

namespace {

using com::corvix::components::HBox;
using com::corvix::components::Style;
using com::corvix::components::VBox;

constexpr std::int32_t kToolButtonSide = 34;
constexpr std::int32_t kUndoButtonSide = 48;

// A packaged tool picture; a missing one leaves an empty square in its place.
std::shared_ptr<platform::display::BitmapData> contentToolPicture(const char* id) {
  if (platform::assets::Assets::exists(id, platform::assets::AssetType::IMAGE))
    if (auto picture = platform::assets::Assets::getBitmapData(id)) return picture;
  TRACE(std::string("WARNING: no packaged picture ") + id);
  return std::make_shared<platform::display::BitmapData>(16, 16, true, 0);
}

// The stage at the top of the object's parents, or null when it is not shown.
std::shared_ptr<platform::display::Stage> contentShownOn(const platform::display::DisplayObject& object) {
  auto top = object.get_parent();
  if (!top) return nullptr;
  while (const auto parent = top->get_parent()) top = parent;
  return std::dynamic_pointer_cast<platform::display::Stage>(top);
}

}  // namespace

BehaviorWindowContent::BehaviorWindowContent(BehaviorWindow& window)
    : window(window),
      weakWindow(std::static_pointer_cast<BehaviorWindow>(window.shared_from_this())),
      width(RunState::WIDTH),
      height(RunState::HEIGHT) {}

std::shared_ptr<ClearPanel> BehaviorWindowContent::makeBody(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double y) {
  auto body = ClearPanel::create(parent, 0, y, 0.2);
  body->set_mouseEnabled(false);
  auto& fill = body->content->get_graphics();
  fill.beginFill(static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND));
  fill.drawRect(0, 0, BehaviorWindow::LEFT_PANE_W, RunState::HEIGHT);
  fill.endFill();
  return body;
}

void BehaviorWindowContent::build() {
  // A second build would stack a second palette and double every listener.
  if (window.built) {
    TRACE("behavior window content already built, skipping");
    return;
  }
  window.built = true;
  const auto self = weakWindow.lock();
  // The frame may have made the body already; a bare window gets one here.
  if (!window.body) {
    window.body = makeBody(self, 0);
    window.body->setSize(width, height);
    window.body->drawNow();
  }
  host = window.body->content;
  buildLeftColumn();
  buildBackdrop();
  buildUndoButtons();
  wire();
  showWorkbench();
  // The sections, the bundles, the bundle buttons.
  window.palette.fill(window.entityClass.lock());
  fitLeftColumn();

  // Open.
  window.session->behaviorWindow = self;
  util::Metrics::trackEvent("ui", "behaviorWinOpen");
  if (window.session->grid) window.session->grid->set_modalLock(true);
  window.invalidate();
}

std::shared_ptr<IconButton> BehaviorWindowContent::toolButton(const std::shared_ptr<HBox>& row, const char* image,
                                                              void (BehaviorWindow::*handler)()) {
  auto button = IconButton::create(
      row, contentToolPicture(image), 0, 0, "",
      [weak = weakWindow, handler](platform::events::Event&) {
        if (const auto shown = weak.lock()) (shown.get()->*handler)();
      },
      true, 4, 16, kToolButtonSide, kToolButtonSide);
  button->drawLabel = false;
  return button;
}

// The palette, the zoom and select row, the play, pause and stop row, OK.
void BehaviorWindowContent::buildLeftColumn() {
  mainBox = HBox::create(host, 0, 0);
  mainBox->set_spacing(0);
  leftColumn = VBox::create(mainBox);
  leftColumn->set_spacing(5);
  window.palette.build(leftColumn);

  toolRow1 = HBox::create(leftColumn);
  toolRow1->set_spacing(10);
  window.zoomInBtn = toolButton(toolRow1, "assets/fatcow/zoom_in.png", &BehaviorWindow::zoomIn);
  window.zoomOutBtn = toolButton(toolRow1, "assets/fatcow/zoom_out.png", &BehaviorWindow::zoomOut);
  window.selectBtn = toolButton(toolRow1, "assets/fatcow/select.png", &BehaviorWindow::selectMode);
  window.zoomInBtn->set_enabled(false);
  window.selectBtn->set_toggle(true);
  toolRow2 = HBox::create(leftColumn);
  toolRow2->set_spacing(10);
  window.playBtn = toolButton(toolRow2, "assets/fatcow/control_play_blue.png", &BehaviorWindow::livePlay);
  window.pauseBtn = toolButton(toolRow2, "assets/fatcow/control_pause_blue.png", &BehaviorWindow::livePause);
  window.stopBtn = toolButton(toolRow2, "assets/fatcow/control_stop_blue.png", &BehaviorWindow::liveStop);
  window.pauseBtn->set_toggle(true);
  window.pauseBtn->set_enabled(false);
  window.stopBtn->set_enabled(false);

  window.okBtn = CustomButton::create(leftColumn, 0, 0, "OK",
                                      platform::events::Listener([weak = weakWindow](platform::events::Event&) {
                                        if (const auto shown = weak.lock()) shown->onClose(nullptr);
                                      }),
                                      BehaviorWindow::LEFT_PANE_W, 32, Style::buttonSlices);
}

// The backdrop with its pointer, the status label shown during live play.
void BehaviorWindowContent::buildBackdrop() {
  window.panel = WorkbenchPanel::create(mainBox, 0, 0);
  const auto& panel = window.panel;
  panel->setSize(std::max(0.0, width - BehaviorWindow::LEFT_PANE_W), height);
  panel->drawNow();
  Workbench::state().widthDisplay = static_cast<std::int32_t>(panel->get_width());
  Workbench::state().heightDisplay = static_cast<std::int32_t>(panel->get_height());

  const auto cls = window.entityClass.lock();
  window.runningEntityText = BehaviorWindow::runningTextFor(cls ? cls->get_name() : std::string(),
                                                            window.watchedEntity.lock().get());
  auto& label = window.session->runningEntityLabel;
  // A tile map of its own: the font's shared one goes with the last label made in it (a link's hidden count
  // badge on the canvas), which would carry this label's glyphs off the screen.
  label = BitmapLabel::create(host, 170, height - 42, window.runningEntityText, nullptr, false);
  label->set_visible(false);
  label->set_alpha(0.7);

  window.followPanelPointer(true);
  Workbench::state().container = panel->content;
  // Widgets hold no stage of their own, but blocks and links on the canvas follow the pointer through the
  // stage: the canvas's content takes the stage the window is shown on, so workbenches pushed on it get it.
  if (const auto stage = contentShownOn(window)) panel->content->setStageReference(stage);
  window.listenToStage();
  window.addEventListener(platform::events::Event::ADDED_TO_STAGE,
                          platform::events::Listener([weak = weakWindow](platform::events::Event&) {
                            if (const auto shown = weak.lock()) shown->listenToStage();
                          }));
}

void BehaviorWindowContent::buildUndoButtons() {
  const auto undoButton = [&](const char* image, const char* label, double x, void (BehaviorUndo::*handler)()) {
    auto button = IconButton::create(
        host, std::string(image), std::trunc(x), height - 70, label,
        [weak = weakWindow, handler](platform::events::Event&) {
          if (const auto shown = weak.lock()) (shown->undoRedo.*handler)();
        },
        false, 4, 8, kUndoButtonSide, kUndoButtonSide);
    button->set_labelAlign(IconButtonAlign::LabelBottom);
    button->labelOffset = 9;
    button->set_enabled(false);
    return button;
  };
  window.undo = undoButton("/assets/icons/arrow-u-up-left.png", "Undo", width - 110, &BehaviorUndo::undo);
  window.redo = undoButton("/assets/icons/arrow-u-up-right.png", "Redo", width - 60, &BehaviorUndo::redo);
}

// The keys, and the history now or when the class's graph arrives.
void BehaviorWindowContent::wire() {
  window.session->keys.down = [weak = weakWindow](platform::events::KeyboardEvent& event) {
    if (const auto shown = weak.lock()) shown->onKeyDown(event);
  };
  const auto cls = window.entityClass.lock();
  if (!cls) return;
  if (cls->behaviorComponent) window.undoRedo.follow();
  window.addBehaviorsSub = cls->subscribe(events::EntityClassEvent::BEHAVIORS_ADDED,
                                          platform::events::Listener([weak = weakWindow](platform::events::Event&) {
                                            if (const auto shown = weak.lock()) shown->undoRedo.follow();
                                          }));
}

// The drag area above everything, and the class's workbench.
void BehaviorWindowContent::showWorkbench() {
  if (RunState::overlay)
    RunState::overlay->addChild(window.dragArea);
  else
    window.addChild(window.dragArea);
  const auto cls = window.entityClass.lock();
  if (cls && cls->graph) {
    auto workbench = Workbench::of(cls->graph);
    window.dragArea->set_x(workbench->get_x());
    window.dragArea->set_y(workbench->get_y());
    workbench->onDisplay();
    Workbench::push(workbench);
    if (auto focus = window.session->inFocus()) {
      focus->centerBehaviors();
      window.syncZoomState(focus->get_scaleX());
    }
  }
  window.groupDisplay();
}

// The palette takes what the tool rows and OK leave.
void BehaviorWindowContent::fitLeftColumn() {
  toolRow1->drawNow();
  toolRow2->drawNow();
  const double paletteHeight =
      height - 20 - window.okBtn->get_height() - 8 - toolRow1->get_height() - 8 - toolRow2->get_height();
  window.palette.fit(paletteHeight);
  leftColumn->set_width(BehaviorWindow::LEFT_PANE_W);
  leftColumn->drawNow();
  mainBox->drawNow();
}

}  // namespace ui
