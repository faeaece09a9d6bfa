// The import road of an open sprite editor: files dropped on the window (through the application's SDL events)
// are read and decoded; one picture opens the import screen, several an animation import; bad files are refused
// by name and the rest go on. An animation's imported frames all take the tile's size.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/AnimationStripFixture.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/ImportScreen.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteWindowFixture.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/InputText.hpp"

namespace sprite_edit_import_test {

using platform::display::BitmapData;
using platform::system::TraceCapture;
using spritewindowtest::pngOf;
using ui::imageeditor::v2::ImportScreen;
using ui::imageeditor::v2::SpriteEdit;

// A PNG whose header claims width × height over the pixels of a 1 × 1 picture (its header's checksum made right,
// so that only the size is wrong).
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string png = pngOf(1, 1, 0xFF00FF00);
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const std::uint32_t crc = platform::system::crc32(std::string_view(png).substr(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

// A PNG that does not compress away: every pixel another colour.
std::string noisyPng(int w, int h) {
  BitmapData picture(w, h, true, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel32(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 7919 + y * 104729));
  const auto bytes = picture.encode(picture.get_rect());
  return std::string(bytes.begin(), bytes.end());
}

class SpriteEditImportTest : public animstriptest::AnimationStripTest {
 protected:
  void SetUp() override {
    AnimationStripTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("mobra-import-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    AnimationStripTest::TearDown();
  }

  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The files dropped on the window as SDL reports a drop.
  void drop(const std::vector<std::string>& paths) {
    const auto send = [this](Uint32 type, const char* path) {
      SDL_Event e{};
      e.type = type;
      e.drop.file = const_cast<char*>(path);
      app_->handleEvent(e);
    };
    send(SDL_DROPBEGIN, nullptr);
    for (const auto& path : paths) send(SDL_DROPFILE, path.c_str());
    send(SDL_DROPCOMPLETE, nullptr);
  }

  std::filesystem::path dir;
};

TEST_F(SpriteEditImportTest, OneDroppedPictureOpensTheScreenAndOkMakesItTheSprite) {
  editor = open();
  drop({file("coin.png", pngOf(48, 20, 0xFF00FF00))});
  const auto screen = editor->importScreen;
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->animationMode);
  EXPECT_EQ(screen->get_parent(), editor->get_parent());
  EXPECT_EQ(screen->imported->get_bitmapData()->get_width(), 48);
  screen->onOK();
  const auto& canvas = editor->editableBitmap->get_bitmapData();
  EXPECT_EQ(canvas->get_width(), 64);  // 48 wide takes two cells
  EXPECT_EQ(canvas->get_height(), 32);
  EXPECT_EQ(canvas->getPixel32(47, 19), 0xFF00FF00u);
  EXPECT_EQ(canvas->getPixel32(48, 19), 0u);
  EXPECT_FALSE(editor->importScreen);
}

TEST_F(SpriteEditImportTest, BadFilesAreRefusedByNameAndNothingChanges) {
  editor = open();
  const auto before = editor->editableBitmap->get_bitmapData();
  std::filesystem::create_directories(dir / "folder.png");
  struct Case {
    std::string path;
    const char* why;
  };
  // Sparse: its size is refused before a byte of it is read.
  const auto large = file("large.png", pngOf(4, 4, 0xFF00FF00));
  std::filesystem::resize_file(large, 300u * 1024 * 1024);
  const std::string noisy = noisyPng(64, 64);
  ASSERT_GT(noisy.size(), 100u);
  const Case cases[] = {
      {file("huge.png", pngClaiming(100000, 100000)), "not a PNG or JPEG picture that can be decoded"},
      {file("cut.png", noisy.substr(0, 100)), "not a PNG or JPEG picture that can be decoded"},
      {file("text.png", "this is no picture at all\n"), "not a PNG or JPEG picture that can be decoded"},
      {file("anim.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + std::string(20, '\0')),
       "not a PNG or JPEG picture that can be decoded"},
      {file("empty.png", ""), "the file is empty"},
      {(dir / "missing.png").string(), "no such file"},
      {large, "the file has 314572800 bytes, more than the 268435456 an import reads"},
      {(dir / "folder.png").string(), "not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TraceCapture trace;
    drop({c.path});
    EXPECT_TRUE(trace.contains("import refused: " + c.path + ": " + c.why));
    EXPECT_TRUE(trace.contains("import: none of the 1 dropped files is a picture"));
    EXPECT_FALSE(editor->importScreen);
  }
  // The huge header was refused before anything of its size was made.
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), before);
  EXPECT_EQ(before->getPixel32(0, 0), 0xFF8040C0u);
}

// What one drop may hold decoded is bounded: a picture past what is left is refused and takes nothing of it.
TEST_F(SpriteEditImportTest, ADropHoldsNoMorePixelsThanItsBudget) {
  const auto path = file("16.png", pngOf(16, 16, 0xFF00FF00));
  std::int64_t budget = 255;
  TraceCapture trace;
  EXPECT_FALSE(ImportScreen::readImageFile(path, budget));
  EXPECT_TRUE(trace.contains("import refused: " + path + ": its 256 pixels are more than the drop has room for (255 left)"));
  EXPECT_EQ(budget, 255);
  budget = 300;
  const auto picture = ImportScreen::readImageFile(path, budget);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->getPixel32(15, 15), 0xFF00FF00u);
  EXPECT_EQ(budget, 44);
}

TEST_F(SpriteEditImportTest, OfThreeDroppedFilesTheBadOneIsLeftOutAndTheOthersImportAsAnAnimation) {
  editor = open();
  const auto red = file("1.png", pngOf(16, 16, 0xFFFF0000));
  const auto bad = file("2.png", "no picture");
  const auto blue = file("3.png", pngOf(24, 24, 0xFF0000FF));
  TraceCapture trace;
  drop({red, bad, blue});
  EXPECT_TRUE(trace.contains("import refused: " + bad + ": "));
  const auto screen = editor->importScreen;
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->animationMode);
  // The first good file, in drop order, is the one shown.
  EXPECT_EQ(screen->imported->get_bitmapData()->getPixel32(0, 0), 0xFFFF0000u);
  // A second drop while the screen is up is refused; the screen stays.
  TraceCapture second;
  drop({red});
  EXPECT_TRUE(second.contains("import refused: 1 dropped files while an import is open"));
  EXPECT_EQ(editor->importScreen, screen);
}

TEST_F(SpriteEditImportTest, ThePictureOfTheLargestSizeTheDecoderTakesIsShownAtOneSixteenth) {
  editor = open();
  std::string png;
  {
    BitmapData picture(8192, 8192, true, 0xFF336699);
    const auto bytes = picture.encode(picture.get_rect(), platform::display::PNGEncoderOptions{true});
    png.assign(bytes.begin(), bytes.end());
  }
  TraceCapture trace;
  drop({file("big.png", png)});
  png.clear();
  const auto screen = editor->importScreen;
  ASSERT_TRUE(screen);
  EXPECT_TRUE(trace.contains("too big, scale to:0.0625"));
  EXPECT_DOUBLE_EQ(screen->container->get_scaleX(), 1.0 / 16);
  EXPECT_EQ(screen->spriteSizePx.get_w(), 1024);
  screen->onOK();
  const auto& canvas = editor->editableBitmap->get_bitmapData();
  EXPECT_EQ(canvas->get_width(), 1024);
  EXPECT_EQ(canvas->getPixel32(1023, 1023), 0xFF336699u);
}

TEST_F(SpriteEditImportTest, ClosingTheEditorTakesTheScreenDownAndLaterDropsAreNotHeard) {
  editor = open();
  const auto path = file("coin.png", pngOf(16, 16, 0xFF00FF00));
  drop({path});
  const auto screen = editor->importScreen;
  ASSERT_TRUE(screen);
  editor->close();
  EXPECT_FALSE(editor->importScreen);
  EXPECT_FALSE(screen->get_parent());
  TraceCapture trace;
  drop({path});
  EXPECT_FALSE(trace.contains("import"));
  EXPECT_FALSE(editor->importScreen);
}

// Three dropped frames of three sizes on a 32 × 32 canvas with the strip: its pop-up, on the import screen, makes
// the animation; the tile grows to hold the first frame, and every frame is drawn into it at its top left.
TEST_F(SpriteEditImportTest, ImportedFramesBecomeANewAnimationAllOfTheTilesSize) {
  openStrip();
  panel->toggleAnimationPanel();  // closed: the import opens it
  ASSERT_FALSE(panel->open);
  drop({file("a.png", pngOf(40, 40, 0xFFFF0000)), file("b.png", pngOf(96, 64, 0xFF0000FF)),
        file("c.png", pngOf(20, 10, 0xFF00FF00))});
  const auto screen = editor->importScreen;
  ASSERT_TRUE(screen);
  EXPECT_TRUE(panel->open);
  ASSERT_TRUE(panel->newAnimationWindow);
  EXPECT_EQ(panel->newAnimationWindow->get_parent(), screen);
  TraceCapture trace;
  panel->newAnimationName->set_text("Run");
  panel->addAnimationHandler();
  EXPECT_TRUE(trace.contains("imported frame 1 is 96 x 64 pixels: drawn into the 64 x 64 tile at its top left"));
  EXPECT_TRUE(trace.contains("imported frame 2 is 20 x 10 pixels: drawn into the 64 x 64 tile at its top left"));
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->get_name(), "Run");
  EXPECT_EQ(current()->data->frameOffsets.size(), 3u);
  auto& list = frames();
  ASSERT_EQ(list.size(), 3u);
  for (const auto& f : list) {
    EXPECT_EQ(f->get_width(), 64);
    EXPECT_EQ(f->get_height(), 64);
  }
  struct Probe {
    std::size_t frame;
    int x, y;
    std::uint32_t color;
  };
  const Probe probes[] = {
      {0, 39, 39, 0xFFFF0000}, {0, 40, 40, 0},  // padded
      {1, 63, 63, 0xFF0000FF},                  // cut
      {2, 19, 9, 0xFF00FF00},  {2, 20, 9, 0},  {2, 19, 10, 0},
  };
  for (const auto& p : probes)
    EXPECT_EQ(list[p.frame]->getPixel32(p.x, p.y), p.color) << "frame " << p.frame << " at " << p.x << "," << p.y;
  // The strip and the canvas show the new frames: drawing lands in frame 0 of the sheet.
  EXPECT_EQ(panel->frameButtons.size(), 3u);
  EXPECT_EQ(current()->get_currentFrame(), 0);
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), list[0]);
  // OK then finds the tile large enough: nothing more changes.
  TraceCapture ok;
  screen->onOK();
  EXPECT_FALSE(ok.contains("-- RESIZE TILE --"));
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->get_width(), 64);
  EXPECT_FALSE(editor->importScreen);
  EXPECT_EQ(frames().size(), 3u);
}

// The pop-up cancelled: OK grows the tile only, and the frames are let go with the screen, so no later animation
// takes them.
TEST_F(SpriteEditImportTest, ACancelledNewAnimationImportsNoFrames) {
  openStrip();
  drop({file("a.png", pngOf(64, 32, 0xFFFF0000)), file("b.png", pngOf(64, 32, 0xFF0000FF))});
  const auto screen = editor->importScreen;
  ASSERT_TRUE(screen && panel->newAnimationWindow);
  panel->closeAnimationPopup();
  EXPECT_FALSE(current());
  screen->onOK();
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->get_width(), 64);
  EXPECT_FALSE(panel->addAnimationCallback);
  make("Walk");
  EXPECT_EQ(frames().size(), 1u);
}

}  // namespace sprite_edit_import_test
