// Files dropped on the window: SDL's begin, one event per file and complete become one "filesDropped" on the
// stage carrying the paths in drop order.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/FileDropEvent.hpp"
#include "platform/system/Trace.hpp"

namespace {

using platform::app::Application;
using platform::events::FileDropEvent;

class FileDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.stage()->addEventListener(FileDropEvent::FILES_DROPPED, platform::events::Listener([this](platform::events::Event& e) {
      const auto& drop = dynamic_cast<FileDropEvent&>(e);
      EXPECT_FALSE(drop.get_bubbles());
      drops.push_back(drop.get_files());
    }));
  }

  void send(Uint32 type, const char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = const_cast<char*>(file);
    app.handleEvent(e);
  }

  Application app{Application::headlessConfig()};
  std::vector<std::vector<std::string>> drops;
};

TEST_F(FileDropTest, OneDropIsOneStageEventInDropOrder) {
  send(SDL_DROPBEGIN);
  send(SDL_DROPFILE, "/tmp/b.png");
  send(SDL_DROPFILE, "/tmp/a.png");
  send(SDL_DROPTEXT, "not a file");
  send(SDL_DROPFILE, "");  // nothing to name
  EXPECT_TRUE(drops.empty());  // nothing before the drop completes
  send(SDL_DROPCOMPLETE);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/b.png", "/tmp/a.png"}));
  // A drop of text only, and a file without a begin: the first sends nothing, the second joins a drop of its own.
  send(SDL_DROPBEGIN);
  send(SDL_DROPCOMPLETE);
  send(SDL_DROPFILE, "/tmp/c.png");
  send(SDL_DROPCOMPLETE);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[1], (std::vector<std::string>{"/tmp/c.png"}));
}

TEST_F(FileDropTest, AHugeDropIsCutAndTraced) {
  platform::system::TraceCapture trace;
  const std::string path = "/tmp/frame.png";
  send(SDL_DROPBEGIN);
  for (std::size_t i = 0; i < FileDropEvent::MAX_FILES + 5; ++i) send(SDL_DROPFILE, path.c_str());
  send(SDL_DROPCOMPLETE);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].size(), FileDropEvent::MAX_FILES);
  EXPECT_TRUE(trace.contains("drop: 5 more files refused, a drop takes at most 1024"));
  // The next drop starts afresh.
  send(SDL_DROPBEGIN);
  send(SDL_DROPFILE, path.c_str());
  send(SDL_DROPCOMPLETE);
  EXPECT_EQ(drops.back().size(), 1u);
}

}  // namespace
