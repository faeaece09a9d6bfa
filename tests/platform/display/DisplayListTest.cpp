#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/display/DisplayTestSupport.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"

using namespace platform::display;
using platform::events::Event;
using displaytest::on;
using displaytest::Recorder;

namespace {

std::vector<std::string> names(const DisplayObjectContainer& c) {
  std::vector<std::string> out;
  for (const auto& ch : c.children()) out.push_back(ch->get_name());
  return out;
}

std::shared_ptr<Sprite> named(const std::string& n) {
  auto s = std::make_shared<Sprite>();
  s->set_name(n);
  return s;
}

const std::vector<std::string> kLifecycle = {Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED,
                                             Event::REMOVED_FROM_STAGE};

}  // namespace

TEST(DisplayList, OrderingAndMoves) {
  auto box = named("box");
  auto a = named("a"), b = named("b"), c = named("c");
  box->addChild(a);
  box->addChild(b);
  box->addChildAt(c, 0);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "a", "b"}));

  box->addChild(c);  // already here: to the top
  EXPECT_EQ(names(*box), (std::vector<std::string>{"a", "b", "c"}));
  box->addChildAt(c, 0);  // already here: to the index of the list without it
  EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "a", "b"}));
  box->setChildIndex(c, 2);
  box->swapChildren(a, b);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"b", "a", "c"}));
  box->swapChildrenAt(0, 2);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "a", "b"}));

  EXPECT_EQ(box->getChildByName("a"), a);
  EXPECT_EQ(box->getChildByName("zz"), nullptr);
  EXPECT_EQ(box->getChildIndex(b), 2);
  EXPECT_EQ(box->getChildIndex(named("x")), -1);

  auto inner = named("inner");
  a->addChild(inner);
  EXPECT_TRUE(box->contains(inner));
  EXPECT_TRUE(box->contains(box));
  EXPECT_FALSE(a->contains(b));

  // A child of another container is taken from there.
  auto other = named("other");
  other->addChild(a);
  EXPECT_EQ(a->get_parent(), other);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "b"}));

  box->addChild(a);
  box->addChild(named("d"));
  box->removeChildren(1, 2);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "d"}));
  box->removeChildren();
  EXPECT_EQ(box->get_numChildren(), 0);
  box->removeChildren();  // empty: nothing to do
  EXPECT_EQ(b->get_parent(), nullptr);
}

TEST(DisplayList, BadIndexesAndCyclesThrowWithoutChange) {
  auto box = named("box"), a = named("a"), b = named("b");
  box->addChild(a);
  box->addChild(b);
  try {
    box->addChildAt(named("x"), 3);
    FAIL() << "no throw";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Invalid index position 3");
  }
  EXPECT_THROW(box->addChildAt(named("x"), -1), std::out_of_range);
  EXPECT_NO_THROW(box->addChildAt(named("x"), 2));  // n == numChildren appends
  EXPECT_THROW(box->getChildAt(3), std::out_of_range);
  EXPECT_THROW(box->removeChildAt(-1), std::out_of_range);
  EXPECT_THROW(box->setChildIndex(a, 3), std::out_of_range);
  EXPECT_THROW(box->swapChildrenAt(0, 9), std::out_of_range);
  EXPECT_THROW(box->removeChildren(2, 1), std::out_of_range);
  EXPECT_THROW(box->setChildIndex(named("stranger"), 0), std::invalid_argument);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"a", "b", "x"}));

  // Adding an ancestor to its descendant, or a container to itself.
  auto deep = named("deep");
  a->addChild(deep);
  EXPECT_THROW(deep->addChild(box), std::invalid_argument);
  EXPECT_THROW(box->addChild(box), std::invalid_argument);
  EXPECT_THROW(deep->addChildAtQuiet(a, 0), std::invalid_argument);
  EXPECT_THROW(box->addChild(nullptr), std::invalid_argument);
  EXPECT_EQ(deep->get_parent(), a);
  EXPECT_EQ(a->get_parent(), box);
  EXPECT_EQ(box->get_parent(), nullptr);
  EXPECT_EQ(deep->get_numChildren(), 0);

  // Removing what is not a child is a no-op that returns the argument.
  auto stranger = named("s");
  EXPECT_EQ(box->removeChild(stranger), stranger);
  EXPECT_EQ(box->removeChild(nullptr), nullptr);
  EXPECT_EQ(box->get_numChildren(), 3);
}

TEST(DisplayList, LifecycleEventsOnAndOffStage) {
  auto stage = Stage::create(100, 100);
  auto parent = named("parent"), child = named("child"), grandchild = named("grand");
  child->addChild(grandchild);
  Recorder rec;
  rec.watch(parent, "parent", kLifecycle);
  rec.watch(child, "child", kLifecycle);
  rec.watch(grandchild, "grand", kLifecycle);

  // Off stage: only "added", which bubbles to the parent.
  parent->addChild(child);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"child:added", "parent:added"}));
  EXPECT_EQ(child->get_stage(), nullptr);

  // On stage: "addedToStage" to the subtree, parents first, not bubbling.
  rec.log.clear();
  stage->addChild(parent);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"parent:added", "parent:addedToStage", "child:addedToStage",
                                               "grand:addedToStage"}));
  EXPECT_EQ(grandchild->get_stage(), stage);

  // Removal: "removed" bubbles, then "removedFromStage" through the subtree while still attached.
  rec.log.clear();
  bool attachedDuringRemoved = false;
  child->addEventListener(Event::REMOVED_FROM_STAGE,
                          on([&](Event&) { attachedDuringRemoved = child->get_parent() == parent; }));
  parent->removeChild(child);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"child:removed", "parent:removed", "child:removedFromStage",
                                               "grand:removedFromStage"}));
  EXPECT_TRUE(attachedDuringRemoved);
  EXPECT_EQ(child->get_stage(), nullptr);
  EXPECT_EQ(grandchild->get_stage(), nullptr);
  EXPECT_EQ(child->get_parent(), nullptr);
}

// A tree where nothing listens sends nothing; one listener anywhere on the path, above the moved object (in
// capture) or deep inside it, still hears every event meant for it.
TEST(DisplayList, LifecycleEventsReachALoneListenerAboveOrDeepInside) {
  for (const bool above : {true, false}) {
    SCOPED_TRACE(above ? "capture on the stage" : "deep in the subtree");
    auto stage = Stage::create(100, 100);
    auto holder = named("holder"), child = named("child"), mid = named("mid"), leaf = named("leaf");
    stage->addChild(holder);
    child->addChild(mid);
    mid->addChild(leaf);
    Recorder rec;
    if (above)
      rec.watch(stage, "stage", kLifecycle, true);
    else
      rec.watch(leaf, "leaf", kLifecycle);
    holder->addChild(child);
    holder->removeChild(child);
    const std::vector<std::string> want =
        above ? std::vector<std::string>{"stage:added", "stage:addedToStage", "stage:addedToStage",
                                         "stage:addedToStage", "stage:removed", "stage:removedFromStage",
                                         "stage:removedFromStage", "stage:removedFromStage"}
              : std::vector<std::string>{"leaf:addedToStage", "leaf:removedFromStage"};
    EXPECT_EQ(rec.log, want);
    // The stage reference is set and cleared through the subtree either way.
    EXPECT_EQ(leaf->get_stage(), nullptr);
    holder->addChild(child);
    EXPECT_EQ(leaf->get_stage(), stage);
  }
}

TEST(DisplayList, QuietInsertionSendsNothingAndKeepsStageReferences) {
  auto stage = Stage::create(100, 100);
  auto holder = named("holder");
  stage->addChild(holder);
  auto widget = named("widget");
  Recorder rec;
  rec.watch(widget, "widget", kLifecycle);
  holder->addChildAtQuiet(widget, 0);
  EXPECT_EQ(widget->get_parent(), holder);
  EXPECT_EQ(widget->get_stage(), nullptr);
  EXPECT_TRUE(rec.log.empty());
  EXPECT_THROW(holder->addChildAtQuiet(named("x"), 5), std::out_of_range);

  // An ordinary attachment gives it the stage reference and the events.
  stage->addChild(widget);
  EXPECT_EQ(widget->get_stage(), stage);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"widget:removed", "widget:added", "widget:addedToStage"}));
  // Quietly taken from an ordinary container: that container's removal still sends its events.
  rec.log.clear();
  holder->addChildAtQuiet(widget, 0);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"widget:removed", "widget:removedFromStage"}));
  widget->setStageReference(stage);
  rec.log.clear();
  holder->removeChildQuiet(widget);
  EXPECT_EQ(widget->get_parent(), nullptr);
  EXPECT_EQ(widget->get_stage(), stage);  // left alone
  EXPECT_TRUE(rec.log.empty());
}

namespace {
// A container whose indexed insertion and removal are overridden, as widgets do.
struct CountingBox : Sprite {
  int adds = 0, removes = 0;
  std::shared_ptr<DisplayObject> addChildAt(const std::shared_ptr<DisplayObject>& c, int i) override {
    ++adds;
    return Sprite::addChildAt(c, i);
  }
  std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& c) override {
    ++removes;
    return Sprite::removeChild(c);
  }
};
}  // namespace

TEST(DisplayList, AddChildAndRemoveChildAtGoThroughTheVirtuals) {
  auto box = std::make_shared<CountingBox>();
  auto a = named("a");
  box->addChild(a);
  box->removeChildAt(0);
  box->addChild(a);
  box->removeChildren();
  named("elsewhere")->addChild(a);
  box->addChild(a);
  named("thief")->addChild(a);  // taking it from the box goes through the box's removeChild
  EXPECT_EQ(box->adds, 3);
  EXPECT_EQ(box->removes, 3);
}

TEST(DisplayList, ListenersThatChangeTheTreeMidwayAreSafe) {
  auto stage = Stage::create(100, 100);
  auto a = named("a"), b = named("b"), child = named("child"), sub = named("sub");
  stage->addChild(a);
  stage->addChild(b);
  child->addChild(sub);

  // Removing itself from its own "addedToStage": the descendants are skipped.
  Recorder rec;
  rec.watch(sub, "sub", {Event::ADDED_TO_STAGE});
  auto selfRemove = on([&](Event&) { a->removeChild(child); });
  child->addEventListener(Event::ADDED_TO_STAGE, selfRemove);
  a->addChild(child);
  EXPECT_EQ(child->get_parent(), nullptr);
  EXPECT_EQ(child->get_stage(), nullptr);
  EXPECT_EQ(sub->get_stage(), nullptr);
  EXPECT_TRUE(rec.log.empty());
  child->removeEventListener(Event::ADDED_TO_STAGE, selfRemove);

  // Re-parenting inside "added": the child ends where the listener put it, once.
  auto moveOn = on([&](Event& e) {
    if (e.get_target() == child && child->get_parent() == a) b->addChild(child);
  });
  child->addEventListener(Event::ADDED, moveOn);
  a->addChild(child);
  EXPECT_EQ(child->get_parent(), b);
  EXPECT_EQ(a->get_numChildren(), 0);
  EXPECT_EQ(b->get_numChildren(), 1);
  EXPECT_EQ(sub->get_stage(), stage);
  child->removeEventListener(Event::ADDED, moveOn);

  // Re-parenting inside "removed": the removal does not undo the listener's move.
  child->addEventListener(Event::REMOVED, on([&](Event& e) {
    if (e.get_target() == child && child->get_parent() == b) a->addChild(child);
  }));
  b->removeChild(child);
  EXPECT_EQ(child->get_parent(), a);
  EXPECT_EQ(b->get_numChildren(), 0);
  EXPECT_EQ(a->get_numChildren(), 1);
}

TEST(DisplayList, ChildOutlivesItsParent) {
  auto child = named("child");
  {
    auto parent = named("parent");
    parent->addChild(child);
  }
  EXPECT_EQ(child->get_parent(), nullptr);
  auto next = named("next");
  next->addChild(child);
  EXPECT_EQ(child->get_parent(), next);
  EXPECT_EQ(child->get_root(), next);
}

TEST(DisplayList, RootIsTheStagesChildOrTheTopAncestor) {
  auto stage = Stage::create(10, 10);
  auto main = named("main"), inner = named("inner");
  stage->addChild(main);
  main->addChild(inner);
  EXPECT_EQ(inner->get_root(), main);
  EXPECT_EQ(stage->get_root(), stage);
  EXPECT_EQ(inner->findStage(), stage);
}
