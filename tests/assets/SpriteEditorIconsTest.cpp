// The sprite editor's icons in the built packaged game: every file the editor queues by its path is listed in the
// manifest under the loader's packaged name and is a 16 x 16 picture drawn on a transparent ground (the strip's
// tile ground "addframe" an 80 x 80 one, whose 10-pixel border is all a frame tile keeps of it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "widgets/AssetLoader.hpp"

namespace {

// The files, in the order the editor queues them (the tag "play_anim" loads play.png).
constexpr const char* kSpriteEditorIconFiles[] = {
    "tile_grid", "pencil", "eraser",   "zoom",  "resize", "shift",       "dropper",     "bucket",
    "hand",      "line",   "square",   "circle", "select", "text",       "rotate_icon", "flip_h_icon",
    "flip_v_icon", "cut",  "copy",     "paste", "undo",   "redo",        "up",          "down",
    "trash",     "play",   "onion",    "addframe", "shift_med", "del_frame"};

TEST(SpriteEditorIcons, EachIsPackagedAsASixteenPixelPictureOnATransparentGround) {
  ASSERT_TRUE(platform::assets::Assets::init(MOBRA_BUILD_DIR));
  for (const char* file : kSpriteEditorIconFiles) {
    const std::string id = util::AssetLoader::packagedId(std::string("/assets/icons/sprite_editor/") + file + ".png");
    ASSERT_TRUE(platform::assets::Assets::exists(id, platform::assets::AssetType::IMAGE)) << file;
    const auto icon = platform::assets::Assets::getBitmapData(id);
    ASSERT_TRUE(icon) << file;
    const int side = std::strcmp(file, "addframe") == 0 ? 80 : 16;
    ASSERT_EQ(icon->get_width(), side) << file;
    ASSERT_EQ(icon->get_height(), side) << file;
    int opaque = 0, clear = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const std::uint32_t alpha = icon->getPixel32(x, y) >> 24;
        opaque += alpha == 0xFF;
        clear += alpha == 0;
      }
    // Enough of each to read as a shape under a skin's icon tint, which keeps only the alpha.
    EXPECT_GE(opaque, 20) << file;
    EXPECT_GE(clear, 40) << file;
  }
}

}  // namespace
