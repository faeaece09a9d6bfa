// The strip's animations and frames: the picker, the "New Animation" pop-up, making and deleting animations,
// adding and deleting frames, and showing the current frame on the canvas.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/RunState.hpp"
#include "base/TagRegistry.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace {

// The delay every animation made by addAnimationHandler starts with.
constexpr std::int32_t kAnimsNewDelay = 5;

// Counts frames as entries of frameOffsets. With a count of n the frame indices run from 0 to n -
// 1, while goTo takes 1 to n. The animation's data is read unchecked.
std::int32_t animsFrameCount(const assets::Animation& anim) {
  return platform::system::num::toInt(static_cast<double>(anim.data->frameOffsets.size()));
}

// Does nothing unless a shift is in progress. It has to run before the current animation changes,
// while the frame being shifted is still the current one.
void animsCommitShift(const std::shared_ptr<SpriteEdit>& ed) {
  if (ed && ed->spriteTools && ed->spriteTools->isShift()) ed->spriteTools->commitShift();
}

// The index of the picker's item that names the animation; -1 when the picker holds none.
std::int32_t animsItemIndex(const com::corvix::components::ComboBox& picker, const std::string& name) {
  // The null test keeps CREATE_NEW out of the search, even for an animation that bears the very
  // same label.
  const auto named = [&name](const Dynamic& item) {
    return !item.field("anim").isNull() && item.field("label").toText() == name;
  };
  // While the picker has no item list, its items are looked for among the pending ones, by the
  // same rule.
  if (const auto items = picker.get_items()) {
    for (std::size_t i = 0; i < items->size(); ++i)
      if (named((*items)[i])) return static_cast<std::int32_t>(i);
    return -1;
  }
  const auto& pending = picker.get_pendingItems();
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (named(pending[i])) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace

// The "anim" field is present in both cases. Its being null, not the label, is what marks
// CREATE_NEW.
Dynamic AnimationPanel::pickerItem(const std::string& label, const std::shared_ptr<assets::Animation>& anim) {
  return Dynamic::record({{"label", label}, {"anim", anim ? Dynamic::host(anim) : Dynamic()}});
}

// Shows whatever frame the animation stands on, so callers move the animation (goTo, step,
// addFrame) first and call this afterwards. It also brings the delay stepper in line with the
// current animation.
void AnimationPanel::editCurrentFrame() {
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!anim) {
    TRACE("no current animation: no frame to edit");
    return;
  }
  if (animDelay) animDelay->set_value(anim->data->delay);
  const auto ed = editor.lock();
  if (!ed) return;
  const auto& sheet = img->get_spriteSheet();
  const auto picture = sheet ? sheet->currentFrame(anim.get()) : nullptr;
  // Without the frame's picture the canvas keeps the one it shows: drawing must land somewhere real.
  if (picture && ed->editableBitmap) ed->editableBitmap->set_bitmapData(picture);
  // Set even when no picture was found, since the current frame may have changed all the same.
  ed->unhandledFrameChange = true;
}

// Leaves the old animation, then either opens the pop-up or selects the picked animation, and at
// last refreshes canvas, buttons, thumbnails and onion skin for whichever animation is then
// current.
void AnimationPanel::animationSelectHandler(Event*) {
  const Dynamic item = animPicker ? animPicker->get_selectedItem() : Dynamic();
  if (item.isNull()) {
    TRACE("null animation selected");
    return;
  }
  const auto ed = editor.lock();
  animsCommitShift(ed);
  const std::string label = item.field("label").toText();
  TRACE("select an animation:" + label);
  if (!img) return;
  if (const auto& current = img->currentAnimation) {
    if (label == current->get_name()) {
      TRACE("don't reselect the same animation");
      return;
    }
    // The animation being left must no longer report its steps to this strip. playBtnHandler sets
    // the callback again when playback starts.
    current->stepCallBack = nullptr;
  }
  // The item without an animation is "Create New ...": an animation may carry that name too.
  if (label == CREATE_NEW && item.field("anim").isNull()) {
    // The pop-up does not wait for an answer: the code below runs at once, with the image's
    // current animation still the earlier one, if there was one.
    showNewAnimationWindow(get_parent());
  } else {
    img->selectAnimation(label, 0, true, nullptr);
    if (framesPanel) framesPanel->set_visible(true);
  }
  if (const auto& anim = img->currentAnimation) {
    // The animation is put in its starting position before editCurrentFrame and
    // highlightCurrentFrame, which both read that position.
    anim->reset();
    anim->step(1);
    editCurrentFrame();
    highlightCurrentFrame();
    if (animDelBtn) animDelBtn->set_enabled(true);
    const std::int32_t frames = animsFrameCount(*anim);
    // An animation keeps at least one frame: with one frame the button is off, with two it is on.
    if (frameDelBtn) frameDelBtn->set_enabled(frames > 1);
    TRACE("frame offset count:" + platform::system::num::intToString(frames));
  }
  if (playBtn) playBtn->set_selected(false);
  updateFrameList();
  // The onion skin follows the frame now current: the last animation's frame must not stay over this one.
  updateOnionSkin();
  if (ed && ed->spriteTools) ed->spriteTools->resetThumb();
}

// Only one pop-up exists at a time, and newAnimationWindow is the guard. A refused call also drops
// its callback, so the one belonging to the open pop-up stays in place.
void AnimationPanel::showNewAnimationWindow(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                            std::function<void()> callback) {
  TRACE("Show New Animation Window");
  if (newAnimationWindow) {
    TRACE("refusing to create a second newAnimationWindow");
    return;
  }
  if (!parent) {
    TRACE("no parent for the New Animation window: not shown");
    return;
  }
  // Replaced even by an empty callback, so that one left over from a cancelled pop-up does not run
  // for this animation.
  addAnimationCallback = std::move(callback);
  // A dark sheet over the whole window area. It is added to the parent before the pop-up and
  // therefore lies beneath it.
  modalScreen = std::make_shared<platform::display::Sprite>();
  auto& g = modalScreen->get_graphics();
  g.beginFill(0x000000);
  g.drawRect(0, 0, RunState::WIDTH, RunState::HEIGHT);
  g.endFill();
  modalScreen->set_alpha(0.7);
  parent->addChild(modalScreen);

  newAnimationWindow = PopUp::create(parent, 0, 0, "New Animation", -1, 294, 200);
  // Centred only now because the window's own width and height are needed for it.
  newAnimationWindow->move((RunState::WIDTH - newAnimationWindow->get_width()) / 2,
                           (RunState::HEIGHT - newAnimationWindow->get_height()) / 2);
  const auto me = std::static_pointer_cast<AnimationPanel>(shared_from_this());
  const auto box = com::corvix::components::VBox::create(nullptr, 32, 32);
  box->set_spacing(16);
  newAnimationWindow->addChild(box);
  com::corvix::components::Label::create(box, 0, 0, "Animation Name");
  // The offered name follows the number of animations: none gives "My Animation", two give "My
  // Animation 2". It may be taken already, which addAnimationHandler sorts out.
  const std::size_t count = img ? img->get_animationNames().size() : 0;
  const std::string offer = count == 0 ? std::string("My Animation")
                                       : "My Animation " + platform::system::num::intToString(std::int64_t(count));
  newAnimationName = com::corvix::components::InputText::create(box, 0, 0, offer);
  newAnimationName->setSize(230, 32);
  const auto buttons = com::corvix::components::HBox::create(box);
  buttons->set_spacing(10);
  // Both buttons hold the strip weakly, so an open pop-up does not keep it alive.
  CustomButton::create(buttons, 0, 0, "Cancel", Listener::weak(me, &AnimationPanel::closeAnimationPopup), 110, 32,
                       Style::medSlices);
  CustomButton::create(buttons, 0, 0, "OK", Listener::weak(me, &AnimationPanel::addAnimationHandler), 110, 32);
}

// Both members are emptied before anything is closed or removed, so a second call finds nothing to
// do and showNewAnimationWindow may open a new pop-up straight away.
void AnimationPanel::closeAnimationPopup(Event*) {
  if (const auto window = std::exchange(newAnimationWindow, nullptr)) {
    window->close();
    // The parent is asked for after close, which may already have detached the window.
    if (const auto parent = window->get_parent()) parent->removeChild(window);
  }
  if (const auto screen = std::exchange(modalScreen, nullptr))
    if (const auto parent = screen->get_parent()) parent->removeChild(screen);
}

// Makes the animation in a fixed order: settle a free name, register it, add the animation to the
// image, hand copies to matching entities, add the picker item, then give it its first frame and
// refresh the strip. The pop-up closes even when no animation can be made.
void AnimationPanel::addAnimationHandler(Event*) {
  // The typed text is read before the pop-up goes; the field stays until the next pop-up replaces it.
  const bool typed = static_cast<bool>(newAnimationName);
  const std::string text = typed ? newAnimationName->get_text() : "";
  closeAnimationPopup();
  const auto ed = editor.lock();
  if (!typed || !img || !ed || !ed->entityClass) {
    TRACE("add animation handler: no name typed or no image, no animation made");
    return;
  }
  TRACE("add animation handler:" + text);
  // The sheet has to exist before the first frame is added further down.
  if (!img->get_spriteSheet())
    ensureSpriteSheet();
  else
    img->debugView();
  if (assets::Image::debugEnabled && img->debugContainer)
    if (const auto stage = findStage()) stage->addChild(img->debugContainer);

  std::string name = text;
  const std::int32_t classId = ed->entityClass->get_id();
  const auto& registry = util::TagRegistry::get_instance();
  // A name the image holds but the registry lost still counts as taken: the new animation would replace it.
  util::TagRegistry::NameSet taken;
  // This is a copy of the registry's names, so adding the image's own names below leaves the
  // registry untouched.
  if (const auto it = registry->animations.find(classId); it != registry->animations.end()) taken = it->second;
  for (const auto& own : img->get_animationNames()) taken[own] = true;
  if (taken.count(name) > 0) {
    TRACE("Animation already exists!");
    name = util::TagRegistry::findNewName(name, taken);
  } else {
    TRACE("name is free");
  }
  // Registered under the final name, after any clash was resolved, so registry, image and picker
  // agree on it.
  registry->registerAnimation(classId, name);

  const auto anim = std::make_shared<assets::Animation>(name, kAnimsNewDelay);
  img->addAnimation(anim);
  const auto world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  if (!level) {
    TRACE("no current level: the new animation is handed to no entities");
  } else {
    for (const auto& entity : level->entities) {
      // Level entries may be empty or lack a class. Both are skipped before the classes are
      // compared.
      if (!entity || !entity->entityClass) continue;
      if (entity->entityClass == ed->entityClass) {
        TRACE("FOUND CLONE TO UPDATE ANIM");
        // The edited image already has the animation, so an entity sharing that image is passed
        // over. Other images get a clone, which keeps their playback position and callback apart
        // from the one edited here.
        if (const auto& own = entity->get_image(); own && own != img) own->insertAnimation(anim->clone());
      } else {
        TRACE("SKIP NON MATCHING CLASS:" + entity->entityClass->toString());
      }
    }
  }
  if (animPicker) {
    const Dynamic item = pickerItem(name, anim);
    animPicker->addItem(item);
    // The same item object is added and then selected, so the picker shows the new name.
    animPicker->set_selectedItem(item);
  }
  // The first frame is added to the image's current animation, not to the local anim, so this must
  // come after addAnimation.
  addAnimationFrameHandler();
  // A joined sheet is split once the new frame is in it and before editCurrentFrame fetches the
  // frame's picture.
  if (const auto& sheet = img->get_spriteSheet(); sheet && sheet->joined) sheet->split(*img);
  editCurrentFrame();
  if (img->currentAnimation) highlightCurrentFrame();
  updateFrameList();
  if (framesPanel) framesPanel->set_visible(true);
  if (animDelBtn) animDelBtn->set_enabled(true);
  // The animation has just its first frame, which may not be deleted.
  if (frameDelBtn) frameDelBtn->set_enabled(false);
  updateOnionSkin();
  // The member is emptied before the call, so the callback runs once and may itself open another
  // pop-up with a new callback.
  if (const auto callback = std::exchange(addAnimationCallback, nullptr)) callback();
}

// Asks first; the deletion itself happens in deleteCurrentAnimation when the window reports
// CONFIRM. An earlier confirmation is closed and its subscription cancelled, so one answer cannot
// delete twice.
void AnimationPanel::confirmAnimationDelete(Event*) {
  const auto ed = editor.lock();
  if (!ed) return;
  if (ed->confirmPop) ed->confirmPop->close();
  confirmDeleteSub_.cancel();
  if (!RunState::overlay) {
    TRACE("no overlay for the delete confirmation: nothing deleted");
    return;
  }
  ed->confirmPop = ConfirmWindow::create(RunState::overlay, 0, 0, "Delete animation and all frames?");
  const auto me = std::static_pointer_cast<AnimationPanel>(shared_from_this());
  confirmDeleteSub_ =
      ed->confirmPop->subscribe(ConfirmWindow::CONFIRM, Listener::weak(me, &AnimationPanel::deleteCurrentAnimation));
  if (animDelBtn) ed->confirmPop->set_targetObject(animDelBtn);
}

// Works on the image's current animation at the time of the call, not on the picker's selection;
// the index is only traced. Afterwards the strip has no animation chosen and the canvas goes back
// to the image's own bitmap.
void AnimationPanel::deleteCurrentAnimation(Event*) {
  confirmDeleteSub_.cancel();
  const auto ed = editor.lock();
  const std::int32_t selected = animPicker ? animPicker->get_selectedIndex() : -1;
  TRACE("delete animation at index:" + platform::system::num::intToString(selected));
  // This reference keeps the animation alive after the image drops it, because its name is still
  // needed to find the picker item.
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!anim) {
    TRACE("can't delete null animation");
    return;
  }
  // The history entries go first, while the animation is still part of the image.
  if (ed && ed->history) ed->history->deleteAnimHistory(anim);
  img->deleteCurrentAnimation();
  // No name is given, so the image is left without a chosen animation rather than moving on to a
  // neighbour.
  img->selectAnimation(std::nullopt, 0, false, nullptr);
  if (animPicker) {
    // The item of the deleted animation goes, wherever the selection is: after "Create New ..." was chosen
    // and cancelled the selection is that item, which must stay.
    if (const std::int32_t at = animsItemIndex(*animPicker, anim->get_name()); at >= 0)
      animPicker->removeItemAt(at);
    else
      TRACE("no picker item names the deleted animation '" + anim->get_name() + "'");
    // Clearing the selection comes before the prompt, so the prompt is the label that remains on
    // the button.
    animPicker->set_selectedItem(Dynamic());
    animPicker->setLabelButtonLabel(std::string(PICK_PROMPT));
  }
  if (animDelBtn) animDelBtn->set_enabled(false);
  if (frameDelBtn) frameDelBtn->set_enabled(false);
  if (framesPanel) framesPanel->set_visible(false);
  if (playBtn) playBtn->set_selected(false);
  // The image is reverted before its bitmap is read, so the canvas gets the bitmap as it is after
  // the deletion.
  img->revert();
  if (ed && ed->editableBitmap && img->get_bitmapData()) ed->editableBitmap->set_bitmapData(img->get_bitmapData());
  updateOnionSkin();
  if (ed && ed->spriteTools) ed->spriteTools->resetThumb();
}

// Serves both the add-frame control and addAnimationHandler, which uses it for a new animation's
// first frame.
void AnimationPanel::addAnimationFrameHandler(Event*) {
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!anim) {
    TRACE("cannot add frame to null animation");
    return;
  }
  TRACE("addAnimationFrameHandler");
  img->addFrame();
  // goTo counts from 1, so the count itself names the last frame: going from two frames to three,
  // goTo(3) lands on index 2.
  anim->goTo(animsFrameCount(*anim));
  // The thumbnails are rebuilt before highlighting, so that the new frame has a tile to highlight.
  updateFrameList();
  editCurrentFrame();
  highlightCurrentFrame();
  if (frameDelBtn) frameDelBtn->set_enabled(animsFrameCount(*anim) > 1);
  updateOnionSkin();
  if (const auto ed = editor.lock()) ed->updateFrameStats();
}

// Refuses to remove the last frame, whatever state the button is in, and turns the button off in
// that case. After a deletion the animation itself decides which frame is current.
void AnimationPanel::deleteCurrentFrame(Event*) {
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!anim) {
    TRACE("cannot delete frame from null animation");
    return;
  }
  if (animsFrameCount(*anim) < 2) {
    if (frameDelBtn) frameDelBtn->set_enabled(false);
    TRACE("cannot delete last frame from animation");
    return;
  }
  TRACE("deleteCurrentFrame");
  const auto ed = editor.lock();
  // Told before deleteFrame, while the frame being removed is still the animation's current one.
  if (ed && ed->history) ed->history->deleteFrameHistory(anim);
  img->deleteFrame();
  if (frameDelBtn) frameDelBtn->set_enabled(animsFrameCount(*anim) > 1);
  editCurrentFrame();
  highlightCurrentFrame();
  // Goes to the frame that is already current: index 2 becomes goTo(3), which is index 2 again.
  // The call is made for what comes with it, resetting the tools' thumb and renewing the onion
  // skin.
  setAnimationFrame(anim->get_currentFrame());
  updateFrameList();
  if (ed) ed->updateFrameStats();
}

}  // namespace ui::imageeditor::v2
