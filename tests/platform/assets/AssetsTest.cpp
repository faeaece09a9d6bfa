/*
 * Checks the asset library against a fixture folder: which manifest entries it accepts, how an id
 * and a type are matched, what content and paths it hands back, and which warnings it logs. The
 * library is reached through static calls, so a test that wants the fixture calls init with kRoot
 * before it asks anything. Where warnings matter, a TraceCapture is created first, because it has
 * to be there when the message is logged. Failures show up as false or an empty optional plus a
 * warning, not as exceptions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/assets/Assets.hpp"
#include "platform/system/Trace.hpp"

namespace fs = std::filesystem;
using platform::assets::Assets;
using platform::assets::AssetType;
using platform::system::TraceCapture;

namespace {

const std::string kRoot = std::string(MOBRA_FIXTURES) + "/platform/assets";

class AssetsTest : public ::testing::Test {};

TEST_F(AssetsTest, ReadsTheManifestAndSkipsBadEntries) {
  TraceCapture cap;
  ASSERT_TRUE(Assets::init(kRoot));
  // The missing gone.json is still listed: init takes the manifest's word and does not look for
  // the files.
  EXPECT_EQ(Assets::list(), (std::vector<std::string>{"assets/config/config.txt", "assets/data.bin",
                                                      "assets/sounds/beep.ogg", "music", "assets/gone.json"}));
  EXPECT_TRUE(cap.contains("[WARN] Assets: manifest entry 5 (abs) has a path outside"));
  EXPECT_TRUE(cap.contains("(up) has a path outside"));
  EXPECT_TRUE(cap.contains("(sneaky) has a path outside"));
  EXPECT_TRUE(cap.contains("(video) has an unknown type \"VIDEO\""));
  // Entries without an id can only be named by their position in the warning.
  EXPECT_TRUE(cap.contains("manifest entry 9 has no id"));
  EXPECT_TRUE(cap.contains("manifest entry 10 has no id"));
}

TEST_F(AssetsTest, ExistsMatchesTypes) {
  Assets::init(kRoot);
  struct Case {
    const char* id;
    std::optional<AssetType> type;
    bool found;
  };
  // SOUND and MUSIC stand in for each other, in both directions. The id "abs" was refused while
  // the manifest was read, so it is not found even when no type is asked for.
  const Case cases[] = {
      {"assets/config/config.txt", std::nullopt, true},
      {"assets/config/config.txt", AssetType::TEXT, true},
      {"assets/config/config.txt", AssetType::BINARY, true},  // BINARY asks for any asset
      {"assets/config/config.txt", AssetType::IMAGE, false},
      {"assets/data.bin", AssetType::TEXT, true},  // binary data may be read as text
      {"assets/sounds/beep.ogg", AssetType::MUSIC, true},
      {"music", AssetType::SOUND, true},
      {"music", AssetType::FONT, false},
      {"abs", std::nullopt, false},
      {"assets/none.txt", std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Assets::exists(c.id, c.type), c.found) << c.id;
  EXPECT_EQ(Assets::getType("music"), AssetType::MUSIC);
  EXPECT_EQ(Assets::list(AssetType::SOUND), (std::vector<std::string>{"assets/sounds/beep.ogg", "music"}));
}

TEST_F(AssetsTest, ReadsContentAndPaths) {
  Assets::init(kRoot);
  EXPECT_EQ(Assets::getText("assets/config/config.txt"), "<config><gameId>77</gameId></config>\n");
  // The zero byte in the middle shows that reading does not stop at it as a C string would.
  EXPECT_EQ(Assets::getBytes("assets/data.bin"), (platform::system::Bytes{'P', 'K', 0, 1, 0xFF}));
  auto path = Assets::getPath("music");
  ASSERT_TRUE(path);
  EXPECT_TRUE(fs::exists(*path));
  EXPECT_EQ(fs::path(*path).filename(), "beep.ogg");

  TraceCapture cap;
  EXPECT_EQ(Assets::getText("assets/gone.json"), std::nullopt);  // listed, but the file is missing
  EXPECT_TRUE(cap.contains("[WARN] Assets: cannot read assets/gone.json"));
  EXPECT_EQ(Assets::getText("nothing"), std::nullopt);
  EXPECT_TRUE(cap.contains("there is no asset with id \"nothing\""));
  EXPECT_EQ(Assets::getPath("nothing"), std::nullopt);
}

TEST_F(AssetsTest, AMissingOrBrokenManifestLeavesTheLibraryEmpty) {
  {
    TraceCapture cap;
    // This folder has no manifest. Init returns false, yet the library counts as initialized and
    // simply has no entries.
    EXPECT_FALSE(Assets::init(kRoot + "/assets"));
    EXPECT_TRUE(cap.contains("[WARN] Assets: no manifest at"));
    EXPECT_TRUE(Assets::isInitialized());
    EXPECT_TRUE(Assets::list().empty());
  }
  const fs::path dir = fs::path(::testing::TempDir()) / ("assets_broken_" + std::to_string(::getpid()));
  fs::create_directories(dir / "manifest");
  // The first text is cut-off JSON; the second parses but has no "assets" list.
  for (const char* text : {"{\"assets\":[", "{\"files\":[]}"}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before init
    // reads it.
    std::ofstream(dir / "manifest/default.json") << text;
    TraceCapture cap;
    EXPECT_FALSE(Assets::init(dir.string()));
    EXPECT_TRUE(cap.contains("[WARN] Assets: manifest")) << text;
    EXPECT_FALSE(Assets::exists("assets/config/config.txt"));
  }
  fs::remove_all(dir);
}

TEST_F(AssetsTest, DefaultRootIsTheExecutableFolder) {
  EXPECT_EQ(fs::path(Assets::executableDir()), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
