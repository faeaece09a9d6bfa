// The strip's animations and frames on a real window: free names per class, the pop-up's offer and its
// refusals, what making an animation hands to the level's entities (and to none without a level), choosing,
// deleting after the confirmation, and adding and deleting frames with the right frame current.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/TagRegistry.hpp"
#include "core/Entity.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/AnimationStripFixture.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/NumericStepper.hpp"

namespace animsanimstest {

using animstriptest::AnimationStripTest;
using platform::dynamic::Dynamic;

// Adds the animation picker to the strip's fixture. openStrip has to run before pick or
// pickerLabels, because both dereference the picker's item list, which does not exist until then.
class AnimationPanelAnimsTest : public AnimationStripTest {
 protected:
  // The strip open, its picker's list made as the user's first opening makes it (and closed again).
  void openStrip() {
    AnimationStripTest::openStrip();
    platform::events::Event click(platform::events::Event::CHANGE);
    panel->animPicker->onDropDown(click);
    panel->animPicker->onDropDown(click);
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(panel->animPicker->get_items());
  }

  // The labels of the picker's items, in order.
  std::vector<std::string> pickerLabels() const {
    std::vector<std::string> out;
    for (const auto& item : *panel->animPicker->get_items()) out.push_back(item.field("label").toText());
    return out;
  }

  // The user's pick in the picker: the item of that label selected, then "select".
  void pick(const std::string& label) {
    // There is no break in the search, so of several items with the same label the last one is
    // picked. The final test relies on this.
    Dynamic chosen;
    for (const auto& item : *panel->animPicker->get_items())
      if (item.field("label").toText() == label) chosen = item;
    ASSERT_FALSE(chosen.isNull()) << label;
    panel->animPicker->set_selectedItem(chosen);
    panel->animationSelectHandler();
  }
};

TEST_F(AnimationPanelAnimsTest, TypedNamesTakenInTheClassAreNumberedAndOthersAreFree) {
  openStrip();
  // Taken in another class only: free here.
  util::TagRegistry::get_instance()->registerAnimation(999, "Walk");
  // Held by the image though the registry lost it: taken, or the new animation would replace it.
  const auto jump = std::make_shared<assets::Animation>("Jump");
  image()->insertAnimation(jump);
  util::TagRegistry::get_instance()->unregisterAnimation(editor->entityClass->get_id(), "Jump");
  struct Case {
    const char* typed;
    // Rows build on one another, as each made animation stays. A taken name gets the next free
    // number, and a typed number is not extended: "Run-2" is taken and becomes "Run-4", not
    // "Run-2-2". An empty name is accepted as it is.
    const char* made;
  } const cases[] = {
      {"Run", "Run"},   {"Run", "Run-2"},   {"Run", "Run-3"}, {"Run-2", "Run-4"},
      {"Walk", "Walk"}, {"Jump", "Jump-2"}, {"", ""},
  };
  for (const auto& c : cases) {
    make(c.typed);
    ASSERT_TRUE(current()) << c.typed;
    EXPECT_EQ(current()->get_name(), c.made) << "typed '" << c.typed << "'";
  }
  EXPECT_TRUE(trace.contains("Animation already exists!"));
  EXPECT_TRUE(trace.contains("name is free"));
  // Seven animations made in the loop plus the "Jump" inserted by hand.
  EXPECT_EQ(image()->get_animationNames().size(), 8u);
  // Compares the object, not just the name: making "Jump-2" must not have replaced the animation
  // that was there.
  EXPECT_EQ(image()->animationByName("Jump"), jump);
  EXPECT_TRUE(util::TagRegistry::get_instance()->isAnimationRegistered(999, "Walk"));
}

TEST_F(AnimationPanelAnimsTest, ThePopUpOffersANameCountingTheAnimationsAndOpensOnce) {
  openStrip();
  panel->showNewAnimationWindow(overlay);
  // The number offered is the count of animations the image has. With none there is no number;
  // after "My Animation" and "My Animation 1" the count is 2, so "My Animation 2" is offered.
  EXPECT_EQ(panel->newAnimationName->get_text(), "My Animation");
  EXPECT_DOUBLE_EQ(panel->newAnimationWindow->get_width(), 294);
  EXPECT_DOUBLE_EQ(panel->newAnimationWindow->get_height(), 200);
  EXPECT_EQ(panel->modalScreen->get_parent(), overlay);
  // A second request while it is open changes nothing.
  const auto first = panel->newAnimationWindow;
  // The refused request must not leave its callback behind, or the addAnimationHandler call below
  // would run it and fail the test.
  panel->showNewAnimationWindow(overlay, [] { ADD_FAILURE() << "the refused request's callback was kept"; });
  EXPECT_TRUE(trace.contains("refusing to create a second newAnimationWindow"));
  EXPECT_EQ(panel->newAnimationWindow, first);
  panel->addAnimationHandler();
  make("My Animation 1");
  panel->showNewAnimationWindow(overlay);
  EXPECT_EQ(panel->newAnimationName->get_text(), "My Animation 2");
  panel->closeAnimationPopup();
  EXPECT_FALSE(panel->newAnimationWindow);
  EXPECT_FALSE(panel->modalScreen);
  // The local pointer keeps the old window alive after the panel has let go of it, so its removal
  // from the display can be checked.
  EXPECT_FALSE(first->get_parent());
}

TEST_F(AnimationPanelAnimsTest, MakingAnAnimationSelectsItWithOneFrameAndHandsCopiesToTheClassEntities) {
  // Two entities are placed, one of the edited class and one of another, to show that the new
  // animation is handed out by class.
  openStrip();
  const auto same = place(editor->entityClass, 41, 2, 2);
  const auto other = place(makeClass(6, "Other"), 42, 4, 2);
  int called = 0;
  panel->showNewAnimationWindow(overlay, [&] { ++called; });
  panel->newAnimationName->set_text("Spin");
  panel->addAnimationHandler();
  EXPECT_EQ(called, 1);
  // The callback is dropped after its one call, so it cannot run again for the next animation.
  EXPECT_FALSE(panel->addAnimationCallback);
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->get_name(), "Spin");
  EXPECT_EQ(current()->data->delay, 5);
  EXPECT_EQ(current()->data->frameOffsets.size(), 1u);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(frames().size(), 1u);
  // Compares the bitmap object itself: the editor works on the frame's own bitmap, not on a copy
  // of it.
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), frames()[0]);
  EXPECT_TRUE(editor->unhandledFrameChange);
  EXPECT_DOUBLE_EQ(panel->animDelay->get_value(), 5);
  EXPECT_TRUE(panel->animDelBtn->get_enabled());
  // An animation keeps at least one frame, so with a single frame its delete button is off while
  // the animation's own is on.
  EXPECT_FALSE(panel->frameDelBtn->get_enabled());
  EXPECT_EQ(panel->animPicker->get_selectedItem().field("label").toText(), "Spin");
  EXPECT_EQ(pickerLabels().back(), "Spin");
  // The entity of the class plays its own copy over the same frames; the other class gets none.
  const auto copy = same->get_image()->animationByName("Spin");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, current());
  // The copy is an object of its own but shares the data, so a change to the delay or the frames
  // shows in both.
  EXPECT_EQ(copy->data, current()->data);
  EXPECT_FALSE(other->get_image()->animationByName("Spin"));
  EXPECT_TRUE(trace.contains("FOUND CLONE TO UPDATE ANIM"));
  EXPECT_TRUE(trace.contains("SKIP NON MATCHING CLASS:"));
  EXPECT_EQ(panel->frameButtons.size(), 1u);
}

TEST_F(AnimationPanelAnimsTest, WithoutACurrentLevelTheAnimationIsMadeAndNoEntityWalked) {
  openStrip();
  const auto world = game::World::_instance;
  game::World::_instance = nullptr;
  make("Run");
  // Put back before the first assertion: a failing ASSERT leaves the test at once, and the world
  // would stay null for whatever runs next.
  game::World::_instance = world;
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->get_name(), "Run");
  EXPECT_TRUE(trace.contains("no current level: the new animation is handed to no entities"));
  EXPECT_EQ(frames().size(), 1u);
}

TEST_F(AnimationPanelAnimsTest, CancelLeavesImagePickerAndCurrentAnimationAsTheyWere) {
  openStrip();
  makeFrames("Run", 3);
  panel->setAnimationFrame(2);
  const auto before = current();
  const auto labels = pickerLabels();
  // Choosing the prompt item opens the pop-up but must not touch the current animation; that
  // changes once a name is confirmed.
  pick("Create New ...");
  ASSERT_TRUE(panel->newAnimationWindow);
  EXPECT_EQ(current(), before);
  panel->closeAnimationPopup();
  EXPECT_EQ(current(), before);
  EXPECT_EQ(pickerLabels(), labels);
  EXPECT_EQ(image()->get_animationNames(), std::vector<std::string>{"Run"});
  EXPECT_EQ(frameColours(), (std::vector<std::uint32_t>{colour(0), colour(1), colour(2)}));
  EXPECT_FALSE(panel->newAnimationWindow);
}

TEST_F(AnimationPanelAnimsTest, ChoosingAnAnimationShowsItsFirstFrameAndTheSameOneOnlyTraces) {
  openStrip();
  makeFrames("Walk", 1);
  makeFrames("Run", 3);
  pick("Walk");
  EXPECT_EQ(current()->get_name(), "Walk");
  EXPECT_FALSE(panel->frameDelBtn->get_enabled());
  pick("Run");
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(shown(), colour(0));
  EXPECT_TRUE(panel->frameDelBtn->get_enabled());
  EXPECT_TRUE(trace.contains("frame offset count:3"));
  EXPECT_EQ(panel->frameButtons.size(), 3u);
  // Playing on frame 1, the same choice again changes nothing.
  panel->setAnimationFrame(1);
  panel->playBtn->set_selected(true);
  panel->playBtnHandler();
  pick("Run");
  EXPECT_TRUE(trace.contains("don't reselect the same animation"));
  EXPECT_EQ(frame(), 1);
  EXPECT_TRUE(current()->running);
  EXPECT_TRUE(panel->playBtn->get_selected());
  // Another choice stops the old one reporting and releases play.
  const auto run = current();
  pick("Walk");
  EXPECT_FALSE(run->stepCallBack);
  EXPECT_FALSE(panel->playBtn->get_selected());
}

TEST_F(AnimationPanelAnimsTest, DeletingFramesKeepsTheLastAndMakesThePreviousCurrent) {
  openStrip();
  makeFrames("Run", 5);
  // Deleting frame 3 of 0 to 4 makes frame 2 current and leaves colours 0, 1, 2 and 4.
  panel->setAnimationFrame(3);
  panel->deleteCurrentFrame();
  EXPECT_EQ(frame(), 2);
  EXPECT_EQ(shown(), colour(2));
  EXPECT_EQ(frameColours(), (std::vector<std::uint32_t>{colour(0), colour(1), colour(2), colour(4)}));
  // Frame 0 has no previous one, so the index stays 0 and the frame that moved up, colour 1, is
  // shown.
  panel->setAnimationFrame(0);
  panel->deleteCurrentFrame();
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(shown(), colour(1));
  EXPECT_EQ(frameColours(), (std::vector<std::uint32_t>{colour(1), colour(2), colour(4)}));
  EXPECT_EQ(panel->frameButtons.size(), 3u);
  panel->deleteCurrentFrame();
  panel->deleteCurrentFrame();
  EXPECT_FALSE(panel->frameDelBtn->get_enabled());
  // Emptied so that the message checked below can only come from the deletion that follows.
  trace.clear();
  panel->deleteCurrentFrame();
  EXPECT_TRUE(trace.contains("cannot delete last frame from animation"));
  EXPECT_EQ(frames().size(), 1u);
  // The frame offsets have to shrink along with the frames, one for each frame.
  EXPECT_EQ(current()->data->frameOffsets.size(), 1u);
}

TEST_F(AnimationPanelAnimsTest, AfterAFrameIsDeletedAnUndoWritesEachPictureIntoItsOwnFrame) {
  openStrip();
  makeFrames("Run", 4);
  // A stroke on each of frames 0, 1, 3 and, last, 2: each press first records the frame it lands on.
  for (const std::int32_t f : {0, 1, 3, 2}) {
    panel->setAnimationFrame(f);
    pointer(editor, platform::events::MouseEvent::MOUSE_DOWN, 5, 5);
    pointer(editor, platform::events::MouseEvent::MOUSE_UP, 5, 5);
  }
  panel->setAnimationFrame(1);
  // The frames after the deleted one move down: old 2 and 3 become 1 and 2. The recorded pictures
  // were taken under the old numbers, so an undo that wrote by those would put a picture into its
  // neighbour.
  panel->deleteCurrentFrame();
  ASSERT_EQ(frameColours(), (std::vector<std::uint32_t>{colour(0), colour(2), colour(3)}));
  // Back through every entry of the animation (the one before them has none and would close the strip).
  for (int step = 1; step <= 5; ++step) {
    editor->undo();
    // Stops the loop if the strip has closed, since the frames below are read from the current
    // animation.
    ASSERT_TRUE(current());
    EXPECT_EQ(frameColours(), (std::vector<std::uint32_t>{colour(0), colour(2), colour(3)}))
        << "undo " << step << " wrote a frame's picture into another frame";
  }
}

TEST_F(AnimationPanelAnimsTest, AddingAFrameCopiesTheCurrentOneAndMakesItCurrent) {
  openStrip();
  makeFrames("Run", 3);
  panel->setAnimationFrame(1);
  panel->addAnimationFrameHandler();
  // The copy goes to the end, as index 3, and not next to frame 1 from which it was made.
  EXPECT_EQ(frame(), 3);
  EXPECT_EQ(frameColours(), (std::vector<std::uint32_t>{colour(0), colour(1), colour(2), colour(1)}));
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), frames()[3]);
  // The new frame has a bitmap of its own. If it shared frame 1's, painting on one would change
  // the other.
  EXPECT_NE(frames()[3], frames()[1]);
  EXPECT_EQ(panel->frameButtons.size(), 4u);
}

TEST_F(AnimationPanelAnimsTest, WithoutACurrentAnimationFrameAndAnimationOperationsOnlyTrace) {
  openStrip();
  // Kept to compare the object afterwards: none of the four operations may swap the picture being
  // edited.
  const auto picture = editor->editableBitmap->get_bitmapData();
  panel->addAnimationFrameHandler();
  panel->deleteCurrentFrame();
  panel->deleteCurrentAnimation();
  panel->animationSelectHandler();
  for (const char* line : {"cannot add frame to null animation", "cannot delete frame from null animation",
                           "can't delete null animation", "null animation selected"})
    EXPECT_TRUE(trace.contains(line)) << line;
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), picture);
  EXPECT_TRUE(image()->get_animationNames().empty());
}

TEST_F(AnimationPanelAnimsTest, ConfirmedDeleteTakesTheAnimationItsNameAndItsItemOnly) {
  openStrip();
  makeFrames("Walk", 2);
  makeFrames("Run", 2);
  // "Create New ..." chosen and cancelled: the selection is that item, and it must stay.
  pick("Create New ...");
  // Now the picker's selected item and the current animation differ. Deleting has to go by the
  // current one, "Run", or it would take the prompt item out of the list.
  panel->closeAnimationPopup();
  panel->confirmAnimationDelete();
  const auto confirm = editor->confirmPop;
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->get_message(), "Delete animation and all frames?");
  confirm->confirm();
  // Nothing is chosen in place of the deleted animation, so the editor goes back to the image's
  // own bitmap, and the buttons that need an animation go off.
  EXPECT_FALSE(current());
  EXPECT_EQ(image()->get_animationNames(), std::vector<std::string>{"Walk"});
  EXPECT_FALSE(image()->get_spriteSheet()->animationFrames.count("Run"));
  EXPECT_FALSE(util::TagRegistry::get_instance()->isAnimationRegistered(editor->entityClass->get_id(), "Run"));
  EXPECT_EQ(pickerLabels(), (std::vector<std::string>{"Create New ...", "Walk"}));
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), image()->get_bitmapData());
  EXPECT_FALSE(panel->animDelBtn->get_enabled());
  EXPECT_FALSE(panel->frameDelBtn->get_enabled());
  EXPECT_FALSE(panel->playBtn->get_selected());
  // The dialog's answer is heard once: a second "confirm" deletes nothing more.
  pick("Walk");
  // "Walk" is made current first, so that a listener still attached to the dialog would delete it
  // and be noticed.
  confirm->dispatchEvent(std::make_shared<platform::events::Event>(ui::ConfirmWindow::CONFIRM));
  EXPECT_EQ(current()->get_name(), "Walk");
}

TEST_F(AnimationPanelAnimsTest, AnAnimationNamedLikeThePromptItemIsChosenNotMade) {
  openStrip();
  // The picker now holds two items with the same label: the prompt and this animation. The handler
  // has to tell them apart by something other than the label, or choosing this one would open the
  // pop-up.
  makeFrames("Create New ...", 2);
  makeFrames("Run", 1);
  pick("Create New ...");  // the last item of that label: the animation's
  EXPECT_FALSE(panel->newAnimationWindow);
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->get_name(), "Create New ...");
}

}  // namespace animsanimstest
