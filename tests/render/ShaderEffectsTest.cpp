// The screen effects as objects: their parameter tables, fields and start values, and what they read of the
// world and its current level when they are built.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "shaders/Blur.hpp"
#include "shaders/Calibration.hpp"
#include "shaders/DotScreen.hpp"
#include "shaders/FilmShader.hpp"
#include "shaders/Glitch.hpp"
#include "shaders/GrayScale.hpp"
#include "shaders/Hexagonate.hpp"
#include "shaders/Hq2x.hpp"
#include "shaders/HueShift.hpp"
#include "shaders/Invert.hpp"
#include "shaders/Pixelated.hpp"
#include "shaders/Scanline.hpp"
#include "shaders/Shockwave.hpp"
#include "shaders/Threshold.hpp"
#include "shaders/Wavy.hpp"

namespace {

using platform::display::Shader;
using platform::system::TraceCapture;

// The parameters every frame declares before the effect's own, in table order.
const std::vector<std::string> kOwnFrameNames = {
    "triangle_Alpha", "triangle_ColorMultiplier", "triangle_ColorOffset", "openfl_Position", "openfl_TextureCoord",
    "openfl_Matrix",  "triangle_HasColorTransform", "openfl_TextureSize", "bitmap"};
// Differs from the list above only in the prefix of the alpha and colour entries. The order
// counts, because the test compares the names as a whole list.
const std::vector<std::string> kGraphicsFrameNames = {
    "openfl_Alpha",  "openfl_ColorMultiplier",   "openfl_ColorOffset", "openfl_Position", "openfl_TextureCoord",
    "openfl_Matrix", "openfl_HasColorTransform", "openfl_TextureSize", "bitmap"};
// Here the picture input is openfl_Texture, placed before openfl_TextureSize, and there is no
// "bitmap" entry.
const std::vector<std::string> kDisplayObjectFrameNames = {
    "openfl_Alpha",  "openfl_ColorMultiplier",   "openfl_ColorOffset", "openfl_Position", "openfl_TextureCoord",
    "openfl_Matrix", "openfl_HasColorTransform", "openfl_Texture",     "openfl_TextureSize"};

using Values = std::map<std::string, std::vector<double>>;

// One row of the defaults test. make builds a new object on each call, which lets the test compare
// two objects of one class; frame points to one of the constant lists above, so a row does not own
// it.
struct EffectDefaults {
  const char* name;
  std::function<std::shared_ptr<Shader>()> make;
  const std::vector<std::string>* frame;
  std::vector<std::string> own;  // the effect's parameters in declaration order
  Values start;                  // set values; every other own parameter is unset
};

// Keeps hold of the shared world that some effects read while they are constructed. The base SetUp
// runs first, so the pointer is taken from the world as that set-up leaves it.
class ShaderEffectsTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
  }
  std::shared_ptr<game::World> world;
};

TEST_F(ShaderEffectsTest, EffectsBuiltWithoutArgumentsCarryTheirTablesAndDefaults) {
  // The view size must be in place before any make runs: the expected texSize {512, 288} of
  // Hexagonate is read from it in the constructor.
  world->set_viewWidth(512);
  world->set_viewHeight(288);
  // Only Glitch and Shockwave start with uTime at 0; in the other rows it is declared but has no
  // value until somebody writes one. The default scale of DotScreen is pi / 3.
  const std::vector<EffectDefaults> cases = {
      {"FilmShader", [] { return std::make_shared<shaders::FilmShader>(); }, &kOwnFrameNames,
       {"grayscale", "nIntensity", "sIntensity", "sCount", "uTime"},
       {{"grayscale", {0}}, {"nIntensity", {0.5}}, {"sIntensity", {0.3}}, {"sCount", {400}}}},
      {"Calibration", [] { return std::make_shared<shaders::Calibration>(); }, &kOwnFrameNames,
       {"brightness", "contrast", "saturation", "uTime"},
       {{"brightness", {0.15}}, {"contrast", {1.2}}, {"saturation", {1.5}}}},
      {"DotScreen", [] { return std::make_shared<shaders::DotScreen>(); }, &kOwnFrameNames,
       {"center", "angle", "scale", "texSize", "uTime"},
       {{"center", {0, 0}}, {"angle", {4.5}}, {"scale", {1.0471975511965976}}, {"texSize", {400, 400}}}},
      {"HueShift", [] { return std::make_shared<shaders::HueShift>(); }, &kOwnFrameNames, {"colorShift", "uTime"},
       {{"colorShift", {0.5}}}},
      {"Invert", [] { return std::make_shared<shaders::Invert>(); }, &kOwnFrameNames, {"uTime"}, {}},
      {"Threshold", [] { return std::make_shared<shaders::Threshold>(); }, &kOwnFrameNames, {"thresh", "uTime"},
       {{"thresh", {0.5}}}},
      {"GrayScale", [] { return std::make_shared<shaders::GrayScale>(); }, &kDisplayObjectFrameNames, {"uTime"}, {}},
      {"Blur", [] { return std::make_shared<shaders::Blur>(); }, &kGraphicsFrameNames, {"uTime", "textureSize"},
       {{"textureSize", {256}}}},
      {"Hq2x", [] { return std::make_shared<shaders::Hq2x>(); }, &kGraphicsFrameNames, {"uTime"}, {}},
      {"Glitch", [] { return std::make_shared<shaders::Glitch>(); }, &kOwnFrameNames,
       {"uTime", "shake_power", "shake_rate", "shake_speed", "shake_block_size", "shake_color_rate"},
       {{"uTime", {0}},
        {"shake_power", {0.03}},
        {"shake_rate", {0.2}},
        {"shake_speed", {5}},
        {"shake_block_size", {30}},
        {"shake_color_rate", {0.02}}}},
      {"Hexagonate", [] { return std::make_shared<shaders::Hexagonate>(); }, &kOwnFrameNames,
       {"center", "texSize", "scale", "uTime"}, {{"center", {0, 0}}, {"texSize", {512, 288}}, {"scale", {5}}}},
      {"Pixelated", [] { return std::make_shared<shaders::Pixelated>(); }, &kOwnFrameNames, {"pixelization", "uTime"},
       {{"pixelization", {2048}}}},
      {"Scanline", [] { return std::make_shared<shaders::Scanline>(); }, &kGraphicsFrameNames,
       {"uTime", "scanlines", "curve"}, {{"scanlines", {100}}, {"curve", {6}}}},
      {"Shockwave", [] { return std::make_shared<shaders::Shockwave>(); }, &kOwnFrameNames,
       {"uTime", "center", "sx", "sy", "speed"},
       {{"uTime", {0}}, {"center", {0, 0}}, {"sx", {10}}, {"sy", {0.8}}, {"speed", {1}}}},
      {"Wavy", [] { return std::make_shared<shaders::Wavy>(); }, &kOwnFrameNames, {"uTime", "speed", "wavy", "depth"},
       {{"speed", {10}}, {"wavy", {10}}, {"depth", {0.01}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shader = c.make();
    const auto& data = shader->get_data();
    // The frame's names come first and the effect's own follow, so a missing, extra or misplaced
    // parameter fails the comparison.
    std::vector<std::string> expected = *c.frame;
    expected.insert(expected.end(), c.own.begin(), c.own.end());
    EXPECT_EQ(data.names(), expected);
    for (const auto& name : c.own) {
      const auto it = c.start.find(name);
      // An empty vector stands for a parameter without a value, which is not the same as {0}: a
      // row that leaves out a name demands that it is unset.
      EXPECT_EQ(data.getValue(name), it == c.start.end() ? std::vector<double>{} : it->second) << name;
    }
    // Two objects of one class keep their own values.
    const auto other = c.make();
    other->get_data().setValue("uTime", {7});
    // No effect starts with uTime at 7, so finding it here could only mean that the write to the
    // other object reached this one.
    EXPECT_NE(data.getValue("uTime"), std::vector<double>{7});
  }
}

TEST_F(ShaderEffectsTest, FieldsAreTheTableEntriesAndNumbersBecomeBooleans) {
  shaders::FilmShader film(1, 0.3, 400, 2);
  // These comparisons are of identity, not of value: the field and the table entry are one object,
  // so a write through either is seen through the other.
  EXPECT_EQ(film.grayscale, film.get_data().getBool("grayscale"));
  // The fourth constructor argument, 2, arrives as true: the number is turned into a boolean, not
  // kept.
  EXPECT_EQ(film.grayscale->get_value(), std::vector<bool>{true});
  EXPECT_EQ(film.uTime, film.get_data().getFloat("uTime"));
  EXPECT_EQ(film.bitmap, film.get_data().getInput("bitmap"));
  // A write by name is what the field shows.
  film.get_data().setValue("sCount", {12});
  EXPECT_EQ(film.sCount->get_value(), std::vector<double>{12});

  shaders::DotScreen dots(4);
  // The argument divides pi, so 4 gives about 0.785; a larger argument means a smaller scale.
  EXPECT_DOUBLE_EQ(dots.scale->get_value().at(0), 3.141592653589793 / 4);
  shaders::Blur blur(64);
  EXPECT_EQ(blur.textureSize, blur.get_data().getFloat("textureSize"));
  EXPECT_EQ(blur.textureSize->get_value(), std::vector<double>{64});
}

TEST_F(ShaderEffectsTest, WithoutLevelOrViewSizeOneTraceAndNoDivisionByZero) {
  // A fresh world: no level and a view of 0 x 0.
  {
    // Each block opens its own capture, so the record count covers the construction of one effect
    // only.
    TraceCapture cap;
    shaders::Shockwave wave(30, 20);
    // Both gaps, the missing level and the view without a size, have to be told in a single
    // record. The last message is printed on failure to show what was traced.
    EXPECT_EQ(cap.records().size(), 1u) << (cap.records().empty() ? "" : cap.records().back().message);
    EXPECT_TRUE(cap.contains("no current level"));
    EXPECT_TRUE(cap.contains("no size"));
    // A view of size 0 counts as one pixel: finite numbers for the program.
    EXPECT_EQ(wave.center->get_value(), (std::vector<double>{30, 20}));
  }
  {
    TraceCapture cap;
    shaders::Hexagonate hex;
    EXPECT_EQ(cap.records().size(), 1u);
    // Each side of the 0 x 0 view is raised to 1, as for the shockwave above.
    EXPECT_EQ(hex.texSize->get_value(), (std::vector<double>{1, 1}));
  }
  // A sized view without a level: only the scroll is missing.
  world->set_viewWidth(400);
  world->set_viewHeight(200);
  {
    TraceCapture cap;
    shaders::Shockwave wave(100, 50);
    // The one record left is about the missing level, since the view now has a size.
    EXPECT_EQ(cap.records().size(), 1u);
    EXPECT_FALSE(cap.contains("no size"));
    // Without a level the scroll counts as zero, so the centre is 100 / 400 and 50 / 200.
    EXPECT_EQ(wave.center->get_value(), (std::vector<double>{0.25, 0.25}));
  }
  {
    TraceCapture cap;
    shaders::Hexagonate hex;
    EXPECT_TRUE(cap.records().empty());  // it needs no level
    EXPECT_EQ(hex.texSize->get_value(), (std::vector<double>{400, 200}));
  }
}

TEST_F(ShaderEffectsTest, ShockwaveCentreFollowsTheLevelScroll) {
  // The package must be in use before the config loads and the level is created, because both draw
  // on it. The id 3 of the packaged answer matches the id in the level record below, and "[]" is
  // an empty entity list.
  shelltest::Package pkg;
  pkg.addConfig("http://127.0.0.1:9/api");
  pkg.addAnswer("entity", 3, "for_level", "[]");
  pkg.use();
  util::Config config;
  config.load();
  RunState::mode = RunState::BUILD_MODE;  // loading does not start the world
  auto level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
  world->set_level(level);
  world->set_viewWidth(400);
  world->set_viewHeight(200);
  // The level holds its surface under a more general type, and the scroll is reached through the
  // concrete one. The cast gives null for any other kind of surface, so the assertion must come
  // before the writes to scroll.
  auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  ASSERT_TRUE(surface);
  surface->scroll.x = 100;
  surface->scroll.y = -20;

  // The capture starts after the level is loaded and placed in the world, so only what the
  // constructor traces can fail the check.
  TraceCapture cap;
  shaders::Shockwave wave(100, 60, 5, 1, 2);
  EXPECT_FALSE(cap.contains("shockwave"));
  // The scroll is added to the point before dividing by the view size: (100 + 100) / 400 = 0.5 and
  // (60 - 20) / 200 = 0.2. The negative scroll shows that the sign is kept.
  EXPECT_EQ(wave.center->get_value(), (std::vector<double>{0.5, 0.2}));
  // The third argument lands in sx and the fifth in speed; both differ from the defaults 10 and 1,
  // so an argument that was ignored would show.
  EXPECT_EQ(wave.sx->get_value(), std::vector<double>{5});
  EXPECT_EQ(wave.speed->get_value(), std::vector<double>{2});
}

}  // namespace
