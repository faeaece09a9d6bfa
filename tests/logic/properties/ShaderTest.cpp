// The Shader block on a loaded, current level: each kind's ports and defaults, the targets of the six modes,
// value inputs on a running effect, uTime, one effect per object, the re-add after a stage resize, and what a
// bad record or a missing level does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "logic/properties/Shader.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/ShaderFilter.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Clock.hpp"
#include "shaders/Blur.hpp"
#include "shaders/HueShift.hpp"
#include "shaders/Invert.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::properties::Shader;
using platform::Dynamic;
using platform::display::DisplayObject;
using platform::system::Clock;

// Switches effects on and off through a block's inputs and checks both ends: the effect the block
// holds and the filters or tile shaders that draw it. "on" builds a new effect and lays it on the
// display objects of the block's mode, or on the signalling entity's tile in object mode. Value
// inputs and trigger then write into that effect, "off" takes it away, and a reset also ends the
// run. The effect is null until the first successful "on", so its values can only be read after
// one. The trace is shared within a test and is cleared where an older message could satisfy a
// check.
class ShaderTest : public trigger_level::TriggerLevel {
 protected:
  // The view size is set before a test makes its blocks, because the shockwave takes its default
  // centre from it.
  void SetUp() override {
    TriggerLevel::SetUp();
    world->set_viewWidth(512);
    world->set_viewHeight(288);
    cls = makeClass(3501, "Lamp");
    entity = place(cls, 1, 0, 0);
  }

  // Null settings are left out of the record altogether, which makes the block fall back to its
  // kind's defaults.
  std::shared_ptr<Shader> make(const std::string& type, std::int32_t mode = Shader::MODE_WORLD,
                               const Dynamic& settings = Dynamic()) {
    Dynamic record = Dynamic::record({{"mode", mode}, {"type", type}});
    if (!settings.isNull()) record.setField("settings", settings);
    return block<Shader>("logic.properties.Shader", cls, record);
  }
  // "on" and "off" are always the last two inputs.
  static void on(Shader& b, const logic::EntityPtr& e) { b.evaluate(e, inputCount(b) - 2, 1.0, {}, nullptr); }
  static void off(Shader& b, const logic::EntityPtr& e) { b.evaluate(e, inputCount(b) - 1, 1.0, {}, nullptr); }
  static std::int32_t inputCount(const Shader& b) { return static_cast<std::int32_t>(b.inputs.size()); }
  // Reads through the block's effect, so an "on" must have built one first.
  static std::vector<double> value(const Shader& b, const char* name) { return b.shader->get_data().getValue(name); }
  // The target's one filter draws the block's current effect (a display object keeps a copy of the filter).
  static bool shows(const DisplayObject& target, const Shader& b) {
    if (target.get_filters().size() != 1) return false;
    // The cast gives null for a filter of another kind, which then counts as not shown.
    const auto* filter = dynamic_cast<const platform::display::ShaderFilter*>(target.get_filters()[0].get());
    // The filter is a copy, so the effect's address is what ties it to the block. Two null effects
    // do not count as a match.
    return filter && b.shader && filter->get_shader() == b.shader;
  }
  std::shared_ptr<render::TileRenderSurface> surface() const {
    return std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> entity;
};

TEST_F(ShaderTest, EachKindHasItsInputsAndDefaultsAndOnOffAreTheLastTwo) {
  struct Case {
    const char* type;
    std::vector<std::string> inputs;
    std::vector<double> defaults;
  };
  const std::vector<Case> cases = {
      {"retro tv", {"on", "off"}, {100, 6}},
      {"glitch", {"on", "off"}, {0.03, 0.2, 5, 30, 0.02}},
      {"blur", {"focus", "on", "off"}, {256}},
      {"shockwave", {"xpos", "ypos", "on", "off"}, {256, 144, 10, 0.8, 1}},  // half the 512 × 288 view
      {"grayscale", {"on", "off"}, {}},
      {"color shift", {"shift", "on", "off"}, {50}},
      {"calibration", {"brite", "contr", "sat", "on", "off"}, {0.15, 1.2, 1.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    trace.clear();
    auto b = make(c.type);
    ASSERT_TRUE(b);
    EXPECT_TRUE(trace.contains("NO SHADER SETTINGS."));
    // Both lists start out equal; value inputs later change only the running one.
    EXPECT_EQ(b->settings, c.defaults);
    EXPECT_EQ(b->runtimeSettings, c.defaults);
    std::vector<std::string> names;
    for (const auto& port : b->inputs) names.push_back(port->name.value_or(""));
    EXPECT_EQ(names, c.inputs);
    ASSERT_EQ(b->outputs.size(), 2u);
    EXPECT_EQ(b->outputs[0]->name, "on");
    EXPECT_EQ(b->outputs[1]->name, "off");

    // Inputs are counted from the end, but the outputs stay at 0 and 1: for "blur" the "on" input
    // is index 1 and still logs as "0:7".
    const auto count = static_cast<std::int32_t>(c.inputs.size());
    probe->log.clear();
    b->evaluate(entity, count - 2, 7.0, "x", nullptr);
    EXPECT_TRUE(b->running());
    EXPECT_TRUE(shows(*level, *b));
    b->evaluate(entity, count - 1, 8.0, std::nullopt, nullptr);
    EXPECT_TRUE(level->get_filters().empty());
    EXPECT_TRUE(b->running());  // off takes the effect off but the block keeps running
    EXPECT_EQ(probe->log, (std::vector<std::string>{"0:7", "1:8"}));
    // "off" left the block running, so the run is ended before the next kind's block is made.
    b->reset(false);
  }
  EXPECT_EQ(Shader::shaderNames.size(), 15u);
  EXPECT_EQ(Shader::shaderNames[6], "hexagon");
  EXPECT_EQ(Shader::shaderNames[7], "film");
}

TEST_F(ShaderTest, EachModeLaysTheEffectOnItsTargets) {
  const auto s = surface();
  struct Case {
    std::int32_t mode;
    std::vector<DisplayObject*> targets;
  };
  const std::vector<Case> cases = {
      {Shader::MODE_WORLD, {level.get()}},
      {Shader::MODE_FG, {s->tilemapFG.get()}},
      {Shader::MODE_BG, {s->tilemapBG.get()}},
      {Shader::MODE_UI, {s->tilemapUI.get(), level->uiLayer.get()}},
      {Shader::MODE_TEXT, {level->uiLayer.get()}},
  };
  // Every candidate is checked in each mode, so an effect that strays onto a wrong target, or
  // stays behind from the round before, fails the test.
  const std::vector<DisplayObject*> all = {level.get(), s->tilemapFG.get(), s->tilemapBG.get(), s->tilemapUI.get(),
                                           level->uiLayer.get()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto b = make("invert", c.mode);
    on(*b, entity);
    ASSERT_TRUE(std::dynamic_pointer_cast<shaders::Invert>(b->shader));
    EXPECT_EQ(b->shaderFilter->get_shader(), b->shader);
    for (auto* target : all) {
      const bool expected = std::find(c.targets.begin(), c.targets.end(), target) != c.targets.end();
      EXPECT_EQ(shows(*target, *b), expected) << target->get_name();
    }
    off(*b, entity);
    for (auto* target : all) EXPECT_TRUE(target->get_filters().empty()) << target->get_name();
  }

  // A mode change while running moves the effect.
  auto b = make("invert", Shader::MODE_WORLD);
  on(*b, entity);
  // No new "on" is sent: the setter itself clears the old target and fills the new one.
  b->set_mode(Shader::MODE_BG);
  EXPECT_TRUE(level->get_filters().empty());
  EXPECT_TRUE(shows(*s->tilemapBG, *b));
}

TEST_F(ShaderTest, ValueInputsWriteTheRunningEffectAndResetRestoresTheSavedSettings) {
  auto hue = make("color shift");
  on(*hue, entity);
  const double started = hue->startedAt;
  // Time moves on so that a value input that restarted the effect would show up as a different
  // startedAt.
  Clock::advance(500);
  probe->log.clear();
  hue->evaluate(entity, 0, 75.0, std::nullopt, nullptr);
  // The input is a percentage and the effect takes a fraction: 75 becomes 0.75, and the default 50
  // becomes 0.5 after the reset.
  EXPECT_EQ(value(*hue, "colorShift"), std::vector<double>{0.75});
  EXPECT_TRUE(probe->log.empty());
  EXPECT_EQ(hue->startedAt, started);
  hue->reset(false);
  EXPECT_TRUE(level->get_filters().empty());
  EXPECT_FALSE(hue->running());
  on(*hue, entity);
  EXPECT_EQ(value(*hue, "colorShift"), std::vector<double>{0.5});

  // A value stored before the effect is built goes into it; the saved settings keep theirs.
  auto blur = make("blur");
  blur->evaluate(entity, 0, 128.0, std::nullopt, nullptr);
  on(*blur, entity);
  // Unlike the colour shift, this number reaches the effect undivided.
  EXPECT_EQ(value(*blur, "textureSize"), std::vector<double>{128});
  EXPECT_EQ(blur->settings, std::vector<double>{256});
  EXPECT_EQ(blur->data().field("settings").at(0).toNumber(), 256);

  // Calibration redraws its filter; a NaN counts as 0.
  auto cal = make("calibration");
  on(*cal, entity);
  // The version is taken after "on", so the rise checked below comes from the value input alone.
  const auto version = cal->shaderFilter->get_version();
  cal->evaluate(entity, 1, std::nan(""), std::nullopt, nullptr);
  EXPECT_EQ(value(*cal, "contrast"), std::vector<double>{0});
  EXPECT_GT(cal->shaderFilter->get_version(), version);

  // The settings panel's preview: dot screen's size reaches scale as π / size, the shockwave's centre is relative.
  auto dots = make("dot screen");
  on(*dots, entity);
  dots->settings = {3, 1};
  // Writes the saved settings into the running effect without another "on"; here π / 3.
  dots->applySettings();
  EXPECT_DOUBLE_EQ(value(*dots, "scale")[0], 1.0471975511965976);
  auto wave = make("shockwave");
  on(*wave, entity);
  wave->applySettings();
  // The default centre in pixels is divided by the view: 256 / 512 and 144 / 288 both give 0.5.
  EXPECT_EQ(value(*wave, "center"), (std::vector<double>{0.5, 0.5}));
  // An effect of another kind is left alone.
  wave->shader = hue->shader;
  wave->applySettings();
  EXPECT_FALSE(hue->shader->get_data().has("center"));
}

TEST_F(ShaderTest, UTimeCountsFromTheLastOnAndEachOnReplacesTheEffect) {
  auto b = make("wavy");
  const auto drawnBefore = level->get_contentVersion();
  b->trigger(entity, 1.0);  // nothing added yet: nothing written, the level still redrawn
  EXPECT_FALSE(b->shader);
  EXPECT_GT(level->get_contentVersion(), drawnBefore);

  Clock::advance(3000);
  on(*b, entity);
  // Holding the first effect keeps its address from being reused, so the comparison after the
  // second "on" is reliable.
  const auto first = b->shader;
  // The time passed in is absolute, in the same unit as startedAt; the effect receives the
  // difference, 1.5.
  b->trigger(entity, b->startedAt + 1.5);
  EXPECT_EQ(value(*b, "uTime"), std::vector<double>{1.5});
  Clock::advance(1000);
  on(*b, entity);
  EXPECT_NE(b->shader, first);
  // There was no "off" in between, so a single filter here means the second "on" removed the first
  // one's.
  EXPECT_TRUE(shows(*level, *b));
  b->trigger(entity, b->startedAt);
  EXPECT_EQ(value(*b, "uTime"), std::vector<double>{0});
}

TEST_F(ShaderTest, ThisObjectOnlyShadesTheTilesOfTheEntitiesThatSwitchedItOn) {
  auto b = make("invert", Shader::MODE_OBJECT);
  auto other = place(cls, 2, 64, 0);
  on(*b, entity);
  on(*b, other);
  // Only the kind is checked for the first entity, because the second "on" may have replaced the
  // effect the block holds.
  EXPECT_TRUE(std::dynamic_pointer_cast<shaders::Invert>(entity->tile->get_shader()));
  EXPECT_EQ(other->tile->get_shader(), b->shader);
  EXPECT_TRUE(level->get_filters().empty());
  off(*b, entity);
  EXPECT_FALSE(entity->tile->get_shader());
  EXPECT_TRUE(other->tile->get_shader());
  EXPECT_EQ(b->shadedEntities.size(), 1u);

  // A kind change while running takes it off everyone and cannot add it without an entity.
  trace.clear();
  // The new kind would have to be laid on again, but in this mode that needs a signalling entity
  // and a setter has none, hence the warning.
  b->set_type("grayscale");
  EXPECT_FALSE(other->tile->get_shader());
  EXPECT_TRUE(b->shadedEntities.empty());
  EXPECT_TRUE(trace.contains("Warning - unable "));

  // Entities are held weakly; a spawned one names the block to call when it goes.
  auto spawned = testsupport::entityOf(cls, -7);
  on(*b, spawned);
  // An assertion rather than an expectation, because front() on an empty list is undefined.
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_EQ(spawned->nodeRefs->front().lock(), b);
  std::weak_ptr<core::Entity> gone = spawned;
  // This drops the test's own reference, so expiry proves that the block's list does not keep the
  // entity alive.
  spawned.reset();
  EXPECT_TRUE(gone.expired());
  on(*b, other);
  // The list may still hold the entry of the entity that is gone; the reset has to get past it and
  // still clear the living one.
  b->reset(false);
  EXPECT_FALSE(other->tile->get_shader());
  EXPECT_TRUE(b->shadedEntities.empty());
}

TEST_F(ShaderTest, KindChangesRenameOrRebuildTheInputPorts) {
  auto b = make("blur");
  const auto port = b->inputs[0];
  b->set_type("threshold");
  ASSERT_EQ(b->inputs.size(), 3u);
  // Both kinds have three inputs, so the same port object stays and only its name changes from
  // "focus" to "limit".
  EXPECT_EQ(b->inputs[0], port);
  EXPECT_EQ(b->inputs[0]->name, "limit");
  EXPECT_EQ(b->settings, std::vector<double>{50});
  EXPECT_EQ(b->get_status(), "threshold");
  b->set_type("calibration");
  ASSERT_EQ(b->inputs.size(), 5u);
  // Five inputs do not fit three ports, so the old ones are cleaned and new ones made. The test's
  // own pointer lets it ask the old port afterwards.
  EXPECT_TRUE(port->get_cleaned());
  EXPECT_EQ(b->inputs[4]->get_id(), b->get_id() + "i4");
  EXPECT_EQ(b->inputs[2]->name, "sat");
}

TEST_F(ShaderTest, AResizeReaddsAShownLayerEffectTwoMillisecondsLater) {
  auto& app = startApp();
  auto b = make("invert");
  on(*b, entity);
  const auto before = b->shader;
  app.stage()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::RESIZE));
  // The resize takes the effect off at once; it comes back only when the next frame is stepped.
  EXPECT_TRUE(level->get_filters().empty());
  app.stepFrame();
  EXPECT_TRUE(shows(*level, *b));
  // The effect is built anew for the resized stage, not laid on again.
  EXPECT_NE(b->shader, before);

  // Switched off: nothing to rebuild.
  off(*b, entity);
  app.stage()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::RESIZE));
  app.stepFrame();
  EXPECT_TRUE(level->get_filters().empty());

  // A level change between the resize and its re-add: the reset cancels it, so the effect stays off.
  on(*b, entity);
  app.stage()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::RESIZE));
  b->reset(false);
  app.stepFrame();
  EXPECT_TRUE(level->get_filters().empty());
  EXPECT_FALSE(b->running());
}

TEST_F(ShaderTest, WithNoCurrentLevelTheResizeItsReaddAndResetSkipWithATrace) {
  auto& app = startApp();
  auto b = make("invert");
  on(*b, entity);
  app.stage()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::RESIZE));
  // The order matters: the resize must schedule its re-add while the level is still current. The
  // fixture keeps its own pointer to the level, so the filters can still be inspected.
  world->set_level(nullptr);
  trace.clear();
  app.stepFrame();  // the re-add comes due with no level
  EXPECT_TRUE(trace.contains("no current level to lay the effect on after the resize"));
  EXPECT_TRUE(level->get_filters().empty());

  trace.clear();
  app.stage()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::RESIZE));
  EXPECT_TRUE(trace.contains("no current level"));

  auto lit = make("invert", Shader::MODE_OBJECT);
  // An entity's tile can be shaded without a current level, which gives the reset below something
  // to remove.
  on(*lit, entity);
  trace.clear();
  lit->reset(false);
  b->reset(false);
  EXPECT_TRUE(trace.contains("Shader reset with no current level"));
  // The missing level only skips the work on layers; tiles are still cleared and both runs still
  // end.
  EXPECT_FALSE(entity->tile->get_shader());
  EXPECT_FALSE(b->running());
  EXPECT_FALSE(lit->running());
}

TEST_F(ShaderTest, BadRecordsAreTracedAndAttachNothing) {
  auto b = make("sparkle");
  ASSERT_TRUE(b);
  EXPECT_TRUE(trace.contains("Error - unknown shader type:sparkle, abort!"));
  // A block of an unknown kind still gets its two switch ports, but "on" then builds nothing.
  ASSERT_EQ(b->inputs.size(), 2u);
  EXPECT_EQ(b->inputs[0]->name, "on");
  EXPECT_EQ(b->inputs[1]->name, "off");
  on(*b, entity);
  EXPECT_FALSE(b->running());
  EXPECT_TRUE(level->get_filters().empty());

  trace.clear();
  auto odd = make("invert", 9);
  on(*odd, entity);
  EXPECT_TRUE(trace.contains("Error - unknown shader mode:9, abort!"));
  // Adding and removing each check the mode and trace their own message.
  off(*odd, entity);
  EXPECT_TRUE(trace.contains("Error - unknown shader mode:9, in remove filter abort!"));

  // Settings that are not a list of numbers are refused for the kind's defaults.
  trace.clear();
  auto wrong = make("blur", 1, Dynamic::list({"wide"}));
  EXPECT_TRUE(trace.contains("unable to deserialize property:settings"));
  EXPECT_EQ(wrong->settings, std::vector<double>{256});

  // A block made without a record: "retro tv" with no settings at all.
  auto bare = std::dynamic_pointer_cast<Shader>(logic::Node::create("logic.properties.Shader", cls, Dynamic()));
  // This block bypasses make(), which would have written a mode and a type into the record.
  on(*bare, entity);
  // With no record the kind's defaults (100 and 6) are not filled in either, so the effect reads 0
  // for the absent setting.
  EXPECT_EQ(value(*bare, "scanlines"), std::vector<double>{0});
  EXPECT_EQ(bare->data().field("type").toText(), "retro tv");
}

}  // namespace
