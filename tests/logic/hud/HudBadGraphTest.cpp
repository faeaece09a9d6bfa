// A saved graph whose HUD blocks carry hostile settings: each is traced, the graph loads, the components are
// built on the level and the blocks still pass signals.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "logic/hud/Bar.hpp"
#include "logic/hud/Label.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "support/CodeFont.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/HUDProgressBar.hpp"

namespace {

using HudBadGraphTest = trigger_level::TriggerLevel;

TEST_F(HudBadGraphTest, AVersionThatIsNoNumberAndAMaximumOfZeroAreTracedAndTheGraphRuns) {
  // The font is cached before the graph loads, so the Label does not have to wait for it and its
  // text can be checked at once. It is the font the Label's record names, "oduda".
  testfonts::cacheCodeFont(logic::hud::Label::DEFAULT_FONT);
  // A feeds the Label and the Bar; both feed B.
  const std::string nodes = R"(
      {"id":"AAAAAAAAAAAAAAA1","behaviorType":"test.Recorder","y":0,"inputCount":1,"outputCount":1},
      {"id":"AAAAAAAAAAAAAAA2","behaviorType":"test.Recorder","y":100,"inputCount":2,"outputCount":1},
      {"id":"LLLLLLLLLLLLLLL1","behaviorType":"logic.hud.Label","y":200,"inputCount":4,"outputCount":4,
       "text":"Coins","fontName":"oduda","scale":10,"version":"x","comp_x":"left"},
      {"id":"BBBBBBBBBBBBBBB1","behaviorType":"logic.hud::Bar","y":300,"inputCount":1,"outputCount":1,
       "val":5,"max":0,"frameColor":255,"barColor":65280})";
  // A link names its receiving end in input_id and its sending end in output_id, as node id, then
  // i or o, then the port's index. The Label goes into B's input 0 and the Bar into input 1, so
  // the index of a hit at B tells which block sent it.
  const std::string links = R"([{"input_id":"LLLLLLLLLLLLLLL1i0","output_id":"AAAAAAAAAAAAAAA1o0"},
      {"input_id":"BBBBBBBBBBBBBBB1i0","output_id":"AAAAAAAAAAAAAAA1o0"},
      {"input_id":"AAAAAAAAAAAAAAA2i0","output_id":"LLLLLLLLLLLLLLL1o0"},
      {"input_id":"AAAAAAAAAAAAAAA2i1","output_id":"BBBBBBBBBBBBBBB1o0"}])";
  const auto document = platform::dynamic::Json::parse(R"({"id":7,"version":3,"data":{"behavior":{"v":"2","nodes":[)" +
                                                       nodes + R"(],"links":)" + links + "}}}");
  ASSERT_TRUE(document);
  const auto cls = makeClass(44, "Hud");
  cls->addBehaviorsFromJSON(*document);
  EXPECT_EQ(traced("version \"x\" is not a number, read as 0"), 1u);
  EXPECT_EQ(traced("max 0 leaves the bar empty"), 1u);
  EXPECT_EQ(traced("saved comp_x NaN is not a finite number, read as 0"), 1u);
  ASSERT_EQ(cls->behaviorComponent->nodes.size(), 4u);

  const auto entity = place(cls, 1, 0, 0);
  std::shared_ptr<logic::hud::Label> label;
  std::shared_ptr<logic::hud::Bar> bar;
  logic::NodePtr a, b;
  // The two recorders share a type and are told apart by id; the Label and the Bar are found by
  // cast.
  for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
    if (node->get_id() == "AAAAAAAAAAAAAAA1") a = node;
    if (node->get_id() == "AAAAAAAAAAAAAAA2") b = node;
    if (auto l = std::dynamic_pointer_cast<logic::hud::Label>(node)) label = l;
    if (auto r = std::dynamic_pointer_cast<logic::hud::Bar>(node)) bar = r;
  }
  ASSERT_TRUE(a && b && label && bar);
  ASSERT_TRUE(label->compOK());
  ASSERT_TRUE(bar->bar());
  EXPECT_TRUE(level->uiLayer->contains(label->comp));
  EXPECT_TRUE(level->uiLayer->contains(bar->comp));

  // The hit list is shared between recorders, so it is emptied before the signal and filtered by
  // node below.
  testblocks::Recorder::hits().clear();
  a->evaluate(entity, 0, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(label->label()->get_text(), "5");
  // With a maximum of 0 the range is 0 to 0: the 5 is clamped to 0, and that 0 also goes on to B.
  EXPECT_EQ(bar->bar()->get_bar()->get_scaleX(), 0);
  // A set, so the order in which the two blocks reach B does not matter. A hit without a number
  // counts as -1, which keeps it distinct from the Bar's real 0.
  std::set<std::pair<std::int32_t, double>> atB;
  for (const auto& hit : testblocks::Recorder::hits())
    if (hit.node == b.get()) atB.emplace(hit.index, hit.num.value_or(-1));
  EXPECT_EQ(atB, (std::set<std::pair<std::int32_t, double>>{{0, 5}, {1, 0}}));
  frames(3);  // and the level runs on
}

}  // namespace
