// The shipped game started through the real start-up with its local store (the user's data folder) made
// hostile: a FIFO, a link to an endless device, a file over the size limit, one just under it, a damaged one.
// Each is traced, the frames keep coming, memory stays bounded, and a save after it lands off the frame.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "base/Limits.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/logic/Storage.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Trace.hpp"

namespace hostile_store_test {

using namespace shelltest;
using platform::Dynamic;
using platform::storage::SharedObject;
namespace fs = std::filesystem;

constexpr std::int64_t kLimit = core::limits::STORE_BYTES.max;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A store of exactly `bytes` bytes holding the best walk `best` and a padding text.
std::string storeOfSize(std::int64_t bytes, int best) {
  const std::string head = "{\"best\":" + std::to_string(best) + ",\"notes\":\"";
  return head + std::string(static_cast<std::size_t>(bytes) - head.size() - 2, 'n') + "\"}";
}

// A field of this process's memory status in kB ("VmRSS:", "VmHWM:").
long statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return 0;
}

// Turns a reader stuck on a FIFO into a failure instead of a hung suite: after a generous cap, a writer opens
// the FIFO (which lets a blocked open go on) and closes it (which ends a blocked read).
class FifoUnblocker {
 public:
  explicit FifoUnblocker(fs::path fifo)
      : thread_([this, fifo = std::move(fifo)] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!done_) {
            if (std::chrono::steady_clock::now() >= until) {
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~FifoUnblocker() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;  // puts the store file in place
  std::vector<std::string> traces;            // each in one trace line with the store's path
  bool setAside;                              // kept as <file>.corrupt, and the game starts with an empty store
  double best;                                // what the game reads as the best walk at start
};

class HostileStore : public SampleGameShell {
 protected:
  // Right held for some logic frames, then S: the game saves the walk when it beats the best.
  bool walkAndSave(int frames) {
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    bool ran = logicFrames(frames);
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
    key(SDLK_s, SDL_SCANCODE_S, true);
    ran = ran && logicFrames(1);
    key(SDLK_s, SDL_SCANCODE_S, false);
    return ran && logicFrames(2);
  }
  static double walked(const core::Entity& player) {
    if (!player.customProps) return -1;
    const auto it = player.customProps->find("walked:Number");
    return it == player.customProps->end() ? -1 : it->second.toNumber();
  }
};

TEST_F(HostileStore, EachStoreIsTracedAndASaveAfterItLandsOffTheFrame) {
  const std::vector<Case> cases{
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
       {"is a FIFO, not a regular file"}, true, 0},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       {"is a device, not a regular file"}, true, 0},
      {"over the limit", [](const fs::path& file) { std::ofstream(file, std::ios::binary) << storeOfSize(kLimit + 1, 7); },
       {"is " + std::to_string(kLimit + 1) + " bytes, over the limit MAX_STORE_BYTES (" + std::to_string(kLimit) +
        " bytes)"},
       true, 0},
      {"just under the limit",
       [](const fs::path& file) { std::ofstream(file, std::ios::binary) << storeOfSize(kLimit - 8, 7); }, {}, false, 7},
      {"damaged", [](const fs::path& file) { std::ofstream(file, std::ios::binary) << "{\"best\":"; },
       {"is damaged (unexpected end of text"}, true, 0},
  };
  int frames = 0;  // outlives each case's stage, which counts into it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartStatics();
    app_.reset();
    fs::remove_all(storeDir_);
    fs::create_directories(storeDir_);
    // The game's id is its record's; the store is named after it.
    const fs::path file = storeDir_ / SharedObject::fileNameFor("zembrix_5318807");
    const fs::path aside = file.string() + ".corrupt";
    c.make(file);
    const std::string before = c.setAside ? "" : readAll(file);
    std::optional<FifoUnblocker> unblocker;
    if (fs::is_fifo(file)) unblocker.emplace(file);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak resident size counts from here
    const long startKb = statusKb("VmRSS:");

    platform::system::TraceCapture cap;
    // The player reads the best walk when it first thinks.
    const auto level = launchSampleGame();
    ASSERT_TRUE(level && logicFrames(2));
    const auto players = allOf(*level, "Player");
    ASSERT_EQ(players.size(), 1u);
    auto player = players[0].lock();
    ASSERT_EQ(logic::logic::Storage::storeName(), "zembrix_5318807");
    EXPECT_EQ(logic::logic::Storage::cache["best"], Dynamic(c.best));
    std::string storeLines;
    for (const auto& line : cap.messages())
      if (line.find("local store") != std::string::npos) storeLines += line + "\n";
    for (const auto& fragment : c.traces) {
      bool found = false;
      for (const auto& line : cap.messages())
        found = found || (line.find(fragment) != std::string::npos && line.find(file.string()) != std::string::npos);
      EXPECT_TRUE(found) << fragment << " in\n" << storeLines;
    }
    if (c.setAside) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << "the old file is kept";
      EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
      EXPECT_TRUE(cap.contains("starting empty, old file kept as " + aside.string()));
    } else {
      EXPECT_EQ(storeLines, "") << "a store within the limit loads without a word";
    }

    // Two saves while the writer is held: the frames keep coming, the file waits, and the later save replaces
    // the earlier one in the queue.
    SharedObject::holdWrites(true);
    frames = 0;
    app_->stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                    platform::events::Listener::Fn([&frames](platform::events::Event&) { ++frames; }));
    ASSERT_TRUE(walkAndSave(12));
    EXPECT_EQ(logic::logic::Storage::cache["best"], Dynamic(walked(*player))) << "the first walk is no new best";
    ASSERT_TRUE(walkAndSave(12));
    const double best = walked(*player);
    EXPECT_GT(best, c.best);
    EXPECT_EQ(logic::logic::Storage::cache["best"], Dynamic(best));
    EXPECT_EQ(SharedObject::pendingWrites(), 1u);
    const int ran = frames;
    app_->runFrames(30);
    EXPECT_EQ(frames, ran + 30);
    if (c.setAside)
      EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "written on the frame";
    else
      EXPECT_TRUE(readAll(file) == before) << "written on the frame";

    SharedObject::finishWrites();
    EXPECT_EQ(SharedObject::pendingWrites(), 0u);
    const auto saved = platform::dynamic::Json::parse(readAll(file));
    ASSERT_TRUE(saved && saved->isObject());
    EXPECT_EQ(saved->field("best"), Dynamic(best));
    EXPECT_EQ(saved->hasField("notes"), !c.setAside) << "what the store held before is kept, or nothing of it";
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_LT(statusKb("VmHWM:") - startKb, 600 * 1024) << "peak memory over the case";
    player.reset();
  }
}

}  // namespace hostile_store_test
