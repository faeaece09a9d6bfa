// The Extractor block: the value and data type of each property, the signal's own entity or a placed target
// by id, custom values of Object Value blocks, and which changes of property keep the output's links.
#include <gtest/gtest.h>

#include <cmath>

#include "logic/properties/Extractor.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "model/BehaviorComponent.hpp"

namespace {

using logic::properties::Extractor;
using platform::Dynamic;
using testblocks::Recorder;

// Sends signals through Extractor blocks into one shared recorder and reads back what arrived. The
// usual path is extractor() to build and link a block, evaluate to send, and sent() to read the
// result and empty the log. Tests that need the text or list beside a number look at the
// recorder's hits first, since sent() clears them.
class ExtractorTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(1, "Crate");
    recorder = std::make_shared<Recorder>(cls, Dynamic());
  }

  std::shared_ptr<Extractor> extractor(const Dynamic& record) {
    // The record is applied during creation, so the property's data type is looked up before the
    // link exists. Custom properties must therefore be declared on the class before this is
    // called.
    auto b = std::dynamic_pointer_cast<Extractor>(logic::Node::create("logic.properties.Extractor", cls, record));
    testblocks::Graph::link(b, 0, recorder, 0);
    return b;
  }
  // What the block sends for the entity: the number or, without one, the text.
  static std::string sent() {
    // Only the latest hit is reported, and the log is emptied so that the next call cannot see an
    // old signal. A number hides the text that travels with it.
    if (Recorder::hits().empty()) return "nothing";
    const auto h = Recorder::hits().back();
    Recorder::hits().clear();
    return h.num ? platform::system::num::numberToString(*h.num) : "text " + h.str.value_or("none");
  }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<Recorder> recorder;
};

TEST_F(ExtractorTest, EachPropertyReadsItsValue) {
  // Created without being placed in the level, this entity has no physics, which the spin and
  // velocity cases rely on.
  auto e = cls->createEntity(0, 0, false);
  e->set_id(4);
  e->runTimePos = math::Vector2D(112.0, -40.7);
  e->rotate(45.6, false, true);
  e->get_image()->set_alpha(0.5);
  e->currentScale = math::Vector2D(1.5, 0.25);
  e->startValue = 2.5;
  e->name = "Box";
  // Positions are cut toward zero, so -40.7 reads as -40, not -41. Alpha and scales come out as
  // percentages: 0.5 gives 50 and 1.5 gives 150. Rotation keeps its fraction only in version 2;
  // versions 0 and 1 give 45 for 45.6. The starting value is not cut.
  struct Case {
    const char* prop;
    int version;
    std::string value;
  } cases[] = {
      {"x", 1, "112"},           {"y", 1, "-40"},         {"alpha", 1, "50"},       {"rotation", 1, "45"},
      {"rotation", 2, "45.6"},   {"rotation", 0, "45"},   {"x scale", 1, "150"},    {"y scale", 1, "25"},
      {"starting value", 1, "2.5"}, {"id", 1, "4"},       {"name", 1, "text Box"},  {"spin speed", 1, "0"},
      {"y velocity", 1, "0"},
  };
  for (const auto& c : cases) {
    // A target id of 0 means the entity that came with the signal.
    auto b = extractor(Dynamic::record({{"targetId", 0}, {"prop", c.prop}, {"version", c.version}}));
    b->evaluate(e, 0, 1.0, "in", nullptr);
    EXPECT_EQ(sent(), c.value) << c.prop << " version " << c.version;
  }
  // Without physics these properties still send 0, and each leaves one trace.
  EXPECT_EQ(traced("ERROR: missing physics, cannot extract spin"), 1u);
  EXPECT_EQ(traced("ERROR: missing physics, cannot extract velocity"), 1u);
}

TEST_F(ExtractorTest, ABodysPositionAndVelocityComeFromThePhysics) {
  auto moving = makeClass(2, "Ball", true);
  auto ball = place(moving, 9, 84.9, 10);
  ASSERT_TRUE(bodyOf(ball));
  ball->physics->set_velocityX(3);
  const auto list = Dynamic::list({1, 2}).asList();
  // With a target id the signal needs no entity of its own, so null is passed below.
  auto x = extractor(Dynamic::record({{"targetId", 9}, {"prop", "x"}, {"version", 1}}));
  x->evaluate(nullptr, 0, std::nullopt, "t", list);
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_EQ(Recorder::hits()[0].str, "t");  // a number leaves with the incoming text and list
  EXPECT_EQ(Recorder::hits()[0].list, list);
  // The placed position 84.9 plus 16 to the centre gives 100.9, which is then cut to 100.
  EXPECT_EQ(sent(), "100");  // body centre at 100.9
  auto vx = extractor(Dynamic::record({{"targetId", 9}, {"prop", "x velocity"}, {"version", 1}}));
  vx->evaluate(nullptr, 0, 1.0, std::nullopt, nullptr);
  // Index 0 is the velocity's hit only because sent() emptied the log just above.
  EXPECT_NEAR(Recorder::hits().at(0).num.value_or(0), 3, 1e-9);
}

TEST_F(ExtractorTest, StatusAndLinksFollowTheChosenProperty) {
  auto b = logic::Node::create("logic.properties.Extractor", cls, Dynamic());
  auto block = std::dynamic_pointer_cast<Extractor>(b);
  EXPECT_EQ(block->get_status(), "this x");
  testblocks::Graph::link(block, 0, recorder, 0);
  // x and y are both numbers, so the link stays. The name is text, and a change of data type drops
  // the links, as the receiver was connected for a number.
  block->set_prop("y");
  EXPECT_EQ(block->outputs[0]->links.size(), 1u);
  block->set_prop("name");
  EXPECT_EQ(block->get_dataType(), 1);
  EXPECT_TRUE(block->outputs[0]->links.empty());

  auto other = extractor(Dynamic::record({{"targetId", 5}, {"prop", "rotation"}, {"version", 2}}));
  EXPECT_EQ(other->get_status(), "other rotation");
  // Nobody with id 5 has been placed: the signal stops here instead of passing on, and a trace
  // names the missing id.
  other->evaluate(nullptr, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "nothing");
  EXPECT_EQ(traced("ERROR! unable to locate target 5"), 1u);
}

// The cache of targets must not hand out an entity that was cleaned after it was found.
TEST_F(ExtractorTest, ACleanedTargetIsLookedUpAgain) {
  auto first = place(cls, 5, 100, 0);
  auto b = extractor(Dynamic::record({{"targetId", 5}, {"prop", "x"}, {"version", 1}}));
  // This first signal makes the block find and remember the target; without it the lookup after
  // the cleanup would prove nothing about the cache.
  b->evaluate(nullptr, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "116");
  first->cleanup();
  auto second = place(cls, 5, 200, 0);
  b->evaluate(nullptr, 0, 1.0, std::nullopt, nullptr);
  // 200 plus 16 to the centre; 116 would mean that the cleaned entity was still being read.
  EXPECT_EQ(sent(), "216");
}

TEST_F(ExtractorTest, CustomValuesHaveTheTypeOfTheirTag) {
  // Declared names carry their type after the colon, and an entity's values are stored under that
  // full tag, while a block's property uses the bare name. The label gets no value below, on
  // purpose.
  cls->behaviors()->customProps = {"score:Number", "label:Text", "marks:NumberList"};
  auto e = place(cls, 3, 0, 0);
  e->customProps = std::make_shared<std::map<std::string, Dynamic>>();
  (*e->customProps)["score:Number"] = 8.0;
  (*e->customProps)["marks:NumberList"] = Dynamic::list({4, 9});
  auto score = extractor(Dynamic::record({{"targetId", 0}, {"prop", "score"}, {"version", 1}}));
  auto label = extractor(Dynamic::record({{"targetId", 0}, {"prop", "label"}, {"version", 1}}));
  auto marks = extractor(Dynamic::record({{"targetId", 0}, {"prop", "marks"}, {"version", 1}}));
  // The type is already known from the class's declaration, before any signal arrives.
  EXPECT_EQ(label->get_dataType(), 1);
  EXPECT_EQ(marks->get_dataType(), 3);
  score->evaluate(e, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "8");
  label->evaluate(e, 0, 1.0, std::nullopt, nullptr);  // never given: empty text
  EXPECT_EQ(sent(), "text ");
  marks->evaluate(e, 0, 1.0, "t", nullptr);
  // The hit is inspected directly because sent() reports only a number or a text. The incoming "t"
  // is not passed on with an extracted list, whereas an extracted number keeps it.
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_FALSE(Recorder::hits()[0].str);
  EXPECT_EQ(Dynamic(Recorder::hits()[0].list).toText(), "[4,9]");
  EXPECT_EQ(traced("Extracted null custom prop"), 1u);

  // An undeclared name is reported as soon as the block is created, without a signal.
  auto unknown = extractor(Dynamic::record({{"targetId", 0}, {"prop", "missing"}, {"version", 1}}));
  EXPECT_EQ(traced("ERROR - no type found for custom prop:missing"), 1u);
  EXPECT_FALSE(unknown->extractorTargetFound);
}

// A custom property of a target placed only later is resolved at the reset; its type is restored from saved
// settings, so the links the saved graph made must stay.
TEST_F(ExtractorTest, AResolvedCustomPropertyKeepsTheSavedLinks) {
  // The property is declared only on the target's class, not on the block's own, so its type
  // cannot be found until the sign is placed.
  auto targetClass = makeClass(2, "Sign");
  targetClass->behaviors()->customProps = {"label:Text"};
  auto b = extractor(Dynamic::record({{"targetId", 7}, {"prop", "label"}, {"version", 1}}));
  EXPECT_FALSE(b->extractorTargetFound);
  EXPECT_EQ(b->get_dataType(), 2);

  auto sign = place(targetClass, 7, 0, 0);
  sign->customProps = std::make_shared<std::map<std::string, Dynamic>>();
  (*sign->customProps)["label:Text"] = "Exit";
  // The reset finds the sign and changes the type from 2 to 1. The same kind of change through
  // set_prop would drop the link that extractor() made.
  b->reset(false);
  EXPECT_EQ(b->get_dataType(), 1);
  ASSERT_EQ(b->outputs[0]->links.size(), 1u);
  b->evaluate(nullptr, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "text Exit");

  b->set_prop("x");  // a change made in the settings panel drops them
  EXPECT_TRUE(b->outputs[0]->links.empty());
}

}  // namespace
