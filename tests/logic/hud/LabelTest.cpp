// The Label block on a current level: what each input does to its bitmap label, what goes on through the
// outputs, the saved settings and what a reset puts back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "logic/Port.hpp"
#include "logic/TaggedValue.hpp"
#include "logic/hud/Label.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "support/CodeFont.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Component.hpp"

namespace {

using logic::hud::Label;
using platform::Dynamic;

// Every signal that reaches it, as it came.
struct Recorder : logic::Node {
  explicit Recorder(const logic::EntityClassPtr& cls)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Recorder", .inputCount = 4, .outputCount = 0}) {}
  struct Got {
    std::int32_t index;
    logic::SignalNum num;
    logic::SignalStr str;
    logic::SignalList list;
  };
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    got.push_back({index, num, str, list});
  }
  std::vector<Got> got;
};

class LabelBlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(40, "Scoreboard");
    entity = place(cls, 1, 0, 0);
    testfonts::cacheCodeFont(Label::DEFAULT_FONT);
  }
  // A Label of the class, shown on the level's interface (the class builds it as the block joins it), its
  // outputs into a recorder.
  std::shared_ptr<Label> label(const Dynamic& record = Dynamic()) {
    auto node = std::dynamic_pointer_cast<Label>(logic::Node::create("logic.hud.Label", cls, record));
    if (!node) return nullptr;
    recorder = std::make_shared<Recorder>(cls);
    for (std::size_t i = 0; i < node->outputs.size(); ++i) logic::Link::connect(node->outputs[i], recorder->inputs[i]);
    return node;
  }
  static std::string shown(const Label& block) { return block.label() ? block.label()->get_text() : "<none>"; }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> entity;
  std::shared_ptr<Recorder> recorder;
};

TEST_F(LabelBlockTest, ValueShowsTheTextTheListOrTheNumberAndPassesTheSignalOn) {
  auto block = label();
  ASSERT_TRUE(block && block->compOK());
  EXPECT_TRUE(level->uiLayer->contains(block->comp));
  auto list = Dynamic::makeList();
  list->push_back(Dynamic(1));
  list->push_back(Dynamic(2.5));
  struct Case {
    logic::SignalNum num;
    logic::SignalStr str;
    logic::SignalList list;
    std::string shows;
  };
  const Case cases[] = {{3.0, std::nullopt, nullptr, "3"},
                        {2.5, std::nullopt, nullptr, "2.5"},
                        {0.1, std::nullopt, nullptr, "0.1"},
                        {std::nullopt, std::nullopt, nullptr, "null"},
                        {7.0, std::string(""), list, ""},  // an empty text wins over list and number
                        {7.0, std::nullopt, list, "1,2.5"},
                        {std::nullopt, std::string("Go"), nullptr, "Go"}};
  for (const auto& c : cases) {
    recorder->got.clear();
    block->evaluate(entity, 0, c.num, c.str, c.list);
    EXPECT_EQ(shown(*block), c.shows);
    ASSERT_EQ(recorder->got.size(), 1u) << c.shows;
    EXPECT_EQ(recorder->got[0].index, 0);
    EXPECT_EQ(recorder->got[0].num, c.num);
    EXPECT_EQ(recorder->got[0].str, c.str);
    EXPECT_EQ(recorder->got[0].list, c.list);
  }
  // The setting is not the signal's: saved and shown again after a reset.
  EXPECT_EQ(block->data().field("text").toText(), "Label");
  EXPECT_EQ(block->get_status(), "Label");
  block->reset(false);
  EXPECT_EQ(shown(*block), "Label");
  com::corvix::components::Component::drawAll();
  EXPECT_EQ(block->label()->bmTextField->get_text(), "Label");
}

TEST_F(LabelBlockTest, EveryInputPassesThroughTheOutputOfItsIndex) {
  auto block = label();
  for (std::int32_t index : {1, 2, 3, 0}) block->evaluate(entity, index, 4.0, std::string("t"), nullptr);
  ASSERT_EQ(recorder->got.size(), 4u);
  const std::int32_t order[] = {1, 2, 3, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder->got[i].index, order[i]);
    EXPECT_EQ(recorder->got[i].num, 4.0);
    EXPECT_EQ(recorder->got[i].str, "t");
  }
  EXPECT_EQ(block->cachedEntity.lock(), entity);
  // Without a component the signals change nothing on screen and still go on.
  cls->removeUI();
  ASSERT_FALSE(block->comp);
  recorder->got.clear();
  for (std::int32_t index : {0, 1, 2, 3}) block->evaluate(entity, index, 9.0, std::nullopt, nullptr);
  EXPECT_EQ(recorder->got.size(), 4u);
  EXPECT_EQ(block->pendingAlpha, -1);
}

// The opacity is min(whole number, 100) / 100 with no lower bound; the display list keeps its alpha within
// 0 … 1, so a negative one shows as 0 (and waits as it is while the font is not ready).
TEST_F(LabelBlockTest, AlphaIsTheWholeNumberUpToAHundredInHundredths) {
  auto ready = label();
  auto waiting = label(Dynamic::record({{"fontName", "never"}, {"scale", 10}}));
  ASSERT_TRUE(ready->label()->bmTextField);
  ASSERT_FALSE(waiting->label()->bmTextField);
  struct Case {
    double in, alpha, shown;
  };
  const Case cases[] = {{250, 1, 1}, {37.9, 0.37, 0.37}, {-20, -0.2, 0}, {100, 1, 1}, {0.99, 0, 0}};
  for (const auto& c : cases) {
    ready->evaluate(entity, 1, c.in, std::nullopt, nullptr);
    waiting->evaluate(entity, 1, c.in, std::nullopt, nullptr);
    EXPECT_DOUBLE_EQ(ready->label()->bmTextField->get_alpha(), c.shown) << c.in;
    EXPECT_DOUBLE_EQ(waiting->pendingAlpha, c.alpha) << c.in;
  }
  ready->reset(false);
  EXPECT_EQ(ready->label()->bmTextField->get_alpha(), 1);
}

// NaN or an infinity where the block truncates is traced and read as no number (0); "value" shows it as text.
TEST_F(LabelBlockTest, NumbersThatAreNotFiniteAreTracedAndReadAsNone) {
  auto block = label(Dynamic::record({{"comp_x", 20}, {"comp_y", 30}, {"scale", 10}}));
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {std::nan(""), inf, -inf}) {
    block->evaluate(entity, 1, bad, std::nullopt, nullptr);
    EXPECT_EQ(block->label()->bmTextField->get_alpha(), 0);
    block->evaluate(entity, 2, bad, std::nullopt, nullptr);
    EXPECT_EQ(block->comp->get_x(), 0);
    block->evaluate(entity, 3, bad, std::nullopt, nullptr);
    EXPECT_EQ(block->comp->get_y(), -10);  // the middle of the first line at 0
  }
  EXPECT_EQ(traced("not a finite number"), 9u);
  EXPECT_EQ(recorder->got.size(), 9u);
  EXPECT_TRUE(std::isnan(*recorder->got[0].num));  // passed on unchanged
}

// A hostile record: a version that is not a number is traced and left at 0 (a Number output 0).
TEST_F(LabelBlockTest, AVersionThatIsNotANumberIsTraced) {
  auto block = label(Dynamic::record({{"version", "x"}, {"text", "ok"}, {"scale", 10}}));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->outputs[0]->dataType, logic::tagged::NUMBER);
  EXPECT_EQ(traced("version \"x\" is not a number, read as 0"), 1u);
  EXPECT_EQ(block->version, 0);
  block->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(shown(*block), "1");
}

TEST_F(LabelBlockTest, AlphaBeforeTheFontIsReadyIsAppliedWhenItIs) {
  auto block = label(Dynamic::record({{"fontName", "later"}}));
  ASSERT_TRUE(block->compOK());
  ASSERT_FALSE(block->label()->bmTextField);  // the font is not there yet
  block->evaluate(entity, 1, 40.0, std::nullopt, nullptr);
  EXPECT_EQ(block->pendingAlpha, 0.4);

  testfonts::cacheCodeFont("later");  // as a finished load leaves it
  block->label()->drawNow();
  ASSERT_TRUE(block->label()->bmTextField);
  EXPECT_DOUBLE_EQ(block->label()->bmTextField->get_alpha(), 0.4);

  // Kept across resets: the next component gets it again at its font-ready moment.
  block->reset(false);
  EXPECT_EQ(block->pendingAlpha, 0.4);
}

TEST_F(LabelBlockTest, XAndYPlaceTheLabelYByTheMiddleOfItsFirstLine) {
  // (A saved record names every setting; one it lacks restores as 0.)
  auto block = label(Dynamic::record({{"comp_x", 20}, {"comp_y", 30}, {"scale", 10}}));
  EXPECT_EQ(block->comp->get_x(), 20);
  EXPECT_EQ(block->comp->get_y(), 30);
  block->evaluate(entity, 3, 100.0, std::nullopt, nullptr);  // line height 40 at size 0.5
  EXPECT_EQ(block->comp->get_y(), 90);
  block->evaluate(entity, 2, 12.6, std::nullopt, nullptr);
  EXPECT_EQ(block->comp->get_x(), 13);  // whole pixels
  // Not stored: a reset goes back to the stored position.
  EXPECT_EQ(block->comp_x, 20);
  block->reset(false);
  EXPECT_EQ(block->comp->get_x(), 20);
  EXPECT_EQ(block->comp->get_y(), 30);
}

// In a game older than version 2 the stored position carries the legacy shift; a reset and the font-ready moment
// put the label back where it was built, not at the shifted numbers.
TEST_F(LabelBlockTest, LegacyPositionsStayOnScreenThroughResetsAndTheFontReadyMoment) {
  world->zembrixVersion = 1;
  auto block = label(Dynamic::record({{"comp_x", 400}, {"comp_y", 200}, {"scale", 10}, {"fontName", "late"}}));
  EXPECT_EQ(block->comp->get_x(), 80);
  EXPECT_EQ(block->comp->get_y(), 40);
  testfonts::cacheCodeFont("late");
  block->label()->drawNow();  // the font is ready: the callback places the label
  ASSERT_TRUE(block->label()->bmTextField);
  EXPECT_EQ(block->comp->get_x(), 80);
  block->reset(false);
  EXPECT_EQ(block->comp->get_x(), 80);
  EXPECT_EQ(block->comp->get_y(), 40);
  EXPECT_EQ(block->data().field("comp_x").toNumber(), 400);
}

TEST_F(LabelBlockTest, SizeIsScaleTimesTheFontsFactor) {
  auto plain = label();
  EXPECT_EQ(plain->get_fontName(), "oduda");
  EXPECT_EQ(plain->get_scale(), 10);
  EXPECT_EQ(plain->label()->get_size(), 0.5);
  EXPECT_EQ(plain->label()->get_text(), "Label");
  EXPECT_EQ(plain->label()->get_fontName(), "oduda");

  testfonts::cacheCodeFont("menlo");
  auto old = label(Dynamic::record({{"fontName", "menlo"}, {"scale", 10}}));
  EXPECT_EQ(old->label()->get_size(), 2.0);
  old->set_fontName(std::string("oduda"));  // the factor follows the font
  EXPECT_EQ(old->label()->get_size(), 0.5);
  old->set_scale(4);
  EXPECT_EQ(old->label()->get_size(), 0.2);

  auto zero = label(Dynamic::record({{"scale", 0}}));
  EXPECT_EQ(zero->get_scale(), 0);
  zero->reset(false);
  EXPECT_EQ(zero->get_scale(), 5);
  EXPECT_EQ(zero->label()->get_size(), 0);  // the next component gets it
  cls->removeUI();
  cls->refreshUI();
  EXPECT_EQ(zero->label()->get_size(), 0.25);
}

TEST_F(LabelBlockTest, SettingsAreSavedInOrderAndGoToTheComponent) {
  auto block = label(Dynamic::record({{"text", "Score"}, {"textColor", 0xFF336699u}, {"borderStyle", "Outline"},
                                      {"borderColor", 0x112233}, {"borderSize", 2}, {"textAlign", "center"},
                                      {"maxWidth", 80}}));
  EXPECT_EQ(block->get_textColor(), 0x336699);
  const auto& shown = *block->label();
  EXPECT_EQ(shown.get_text(), "Score");
  EXPECT_EQ(shown.get_color(), 0xFF336699u);
  EXPECT_EQ(shown.get_borderStyle(), "Outline");
  EXPECT_EQ(shown.get_borderColor(), 0x112233u);
  EXPECT_EQ(shown.get_borderSize(), 2);
  EXPECT_EQ(shown.get_textAlign(), "center");
  EXPECT_EQ(shown.get_maxWidth(), 80);
  EXPECT_EQ(block->get_status(), "Score");

  const auto saved = block->data();
  const std::vector<std::string> keys = {"text",        "textColor", "fontName",  "scale",    "borderStyle",
                                         "borderColor", "borderSize", "textAlign", "maxWidth", "version"};
  const auto fields = saved.fields();
  ASSERT_GE(fields.size(), keys.size());
  EXPECT_EQ(std::vector<std::string>(fields.end() - 10, fields.end()), keys);
  EXPECT_EQ(saved.field("textColor").toNumber(), 0x336699);
  EXPECT_TRUE(saved.hasField("comp_x"));
}

TEST_F(LabelBlockTest, VersionTwoMakesOutputZeroATextOutput) {
  struct Case {
    Dynamic record;
    std::int32_t version;
    std::int32_t outputZero;
  };
  const Case cases[] = {{Dynamic(), 1, logic::tagged::NUMBER},
                        {Dynamic::record({{"text", "a"}}), 0, logic::tagged::NUMBER},
                        {Dynamic::record({{"version", 2}}), 2, logic::tagged::TEXT}};
  for (const auto& c : cases) {
    auto block = label(c.record);
    EXPECT_EQ(block->version, c.version);
    EXPECT_EQ(block->outputs[0]->dataType, c.outputZero);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(block->outputs[i]->dataType, logic::tagged::NUMBER);
    EXPECT_EQ(block->inputs[0]->dataType, logic::tagged::TEXT);
  }
}

TEST_F(LabelBlockTest, ComponentsLeaveTheCacheWithTheClassOrTheBlock) {
  auto a = label();
  auto b = label();
  ASSERT_EQ(Label::bmLabelCache.size(), 2u);
  cls->removeUI();
  EXPECT_TRUE(Label::bmLabelCache.empty());
  cls->refreshUI();
  ASSERT_EQ(Label::bmLabelCache.size(), 2u);
  const auto shown = a->label();
  a->cleanup();
  EXPECT_FALSE(a->comp);
  EXPECT_FALSE(shown->bmTextField);  // released
  EXPECT_FALSE(level->uiLayer->contains(shown));
  ASSERT_EQ(Label::bmLabelCache.size(), 1u);
  EXPECT_EQ(Label::bmLabelCache[0], b->label());
}

}  // namespace
