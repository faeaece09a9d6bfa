/*
 * Checks a named key-value store, kept as one JSON file per name, against real files in a
 * temporary folder. A typical test opens a store with getLocal(), edits the shared Dynamic from
 * get_data() and writes it with flush(). forgetAll() then plays the part of a restart: it drops
 * the stores held in memory, so the next getLocal() has to read the disk. The storage root and the
 * flush fault are static settings that outlast a test, so the fixture sets the root anew before
 * each one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/dynamic/Json.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Trace.hpp"
#include "support/ScopedEnv.hpp"

namespace fs = std::filesystem;
using platform::Dynamic;
using platform::storage::SharedObject;
using platform::system::TraceCapture;

namespace {

// Reads in binary so that comparisons are byte for byte. A missing file reads as an empty string,
// not as an error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SharedObjectTest : public ::testing::Test {
 protected:
  // The process id and the test name give each test its own folder, so parallel runs do not share
  // files; remove_all() clears what an earlier process with the same id may have left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) / ("so_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root_);
    SharedObject::setStorageRoot(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path file(const std::string& name) const { return root_ / SharedObject::fileNameFor(name); }

  fs::path root_;
};

TEST_F(SharedObjectTest, DataSurvivesARestart) {
  auto so = SharedObject::getLocal("zembrix_settings");
  EXPECT_EQ(SharedObject::getLocal("zembrix_settings"), so);  // one object per name within a run
  EXPECT_TRUE(so->get_data().fields().empty());
  so->get_data().setField("skin", "nordic");  // the data is shared: the edit sticks
  so->get_data().setField("best", 12.5);
  ASSERT_TRUE(so->flush());
  EXPECT_EQ(readFile(file("zembrix_settings")), R"({"skin":"nordic","best":12.5})");

  SharedObject::forgetAll();
  auto again = SharedObject::getLocal("zembrix_settings");
  EXPECT_NE(again, so);
  EXPECT_EQ(again->get_data().field("skin").asText(), "nordic");
  EXPECT_EQ(again->get_data().field("best").asFloat(), 12.5);
  EXPECT_EQ(again->get_data().fields(), (std::vector<std::string>{"skin", "best"}));
}

TEST_F(SharedObjectTest, NamesNeverLeaveTheFolder) {
  // Dots are escaped as well as slashes, so in these results the one plain dot belongs to the
  // .json suffix and no name can form a parent-folder step.
  const std::pair<const char*, const char*> cases[] = {
      {"zembrix_settings", "zembrix_settings.json"},
      {"../evil", "%2E%2E%2Fevil.json"},
      {"/etc/passwd", "%2Fetc%2Fpasswd.json"},
      {"a b\\c", "a%20b%5Cc.json"},
      {"", ".json"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(SharedObject::fileNameFor(name), expected);

  std::string longName(400, 'x');
  std::string longFile = SharedObject::fileNameFor(longName);
  EXPECT_LE(longFile.size(), 160u);
  // Both names start with the same 400 characters, so merely cutting them to length would give two
  // stores one file.
  EXPECT_NE(longFile, SharedObject::fileNameFor(longName + "y"));

  auto so = SharedObject::getLocal("../../escape");
  so->get_data().setField("x", 1);
  ASSERT_TRUE(so->flush());
  EXPECT_TRUE(fs::exists(file("../../escape")));
  EXPECT_EQ(file("../../escape").parent_path(), root_);
}

TEST_F(SharedObjectTest, AFailedWriteLeavesTheOldFileWhole) {
  auto so = SharedObject::getLocal("save");
  so->get_data().setField("level", 3);
  ASSERT_TRUE(so->flush());
  const std::string before = readFile(file("save"));
  so->get_data().setField("level", 4);
  so->get_data().setField("notes", std::string(1000, 'n'));

  SharedObject::setFlushFault(SharedObject::FlushFault::FailMidWrite);
  {
    TraceCapture cap;
    EXPECT_FALSE(so->flush());
    EXPECT_TRUE(cap.contains("could not save local store save"));
  }
  EXPECT_EQ(readFile(file("save")), before);
  EXPECT_FALSE(fs::exists(file("save").string() + ".tmp"));

  SharedObject::setFlushFault(SharedObject::FlushFault::CrashBeforeRename);
  {
    TraceCapture cap;
    EXPECT_FALSE(so->flush());
  }
  EXPECT_EQ(readFile(file("save")), before);
  SharedObject::forgetAll();  // the "restart" after the crash reads the old data, not the stray temporary file
  // Level 4 was set in memory but no flush of it succeeded, so the store comes back with 3.
  EXPECT_EQ(SharedObject::getLocal("save")->get_data().field("level"), Dynamic(3));

  SharedObject::setFlushFault(SharedObject::FlushFault::None);
  auto next = SharedObject::getLocal("save");
  next->get_data().setField("level", 5);
  EXPECT_TRUE(next->flush());
  EXPECT_EQ(readFile(file("save")), R"({"level":5})");
}

TEST_F(SharedObjectTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
  // The damaged file is written before any flush() could create the folder, and ofstream does not
  // create one.
  fs::create_directories(root_);
  // The first text is JSON cut short; the second is valid JSON but an array, while a store needs
  // an object at the top.
  for (const char* bad : {"{\"skin\":", "[1,2]"}) {
    std::ofstream(file("broken"), std::ios::binary) << bad;
    // Without this the second round would get the store loaded in the first and not read the new
    // file.
    SharedObject::forgetAll();
    TraceCapture cap;
    auto so = SharedObject::getLocal("broken");
    EXPECT_TRUE(so->get_data().isObject());
    EXPECT_TRUE(so->get_data().fields().empty());
    EXPECT_TRUE(cap.contains("is damaged"));
    EXPECT_EQ(readFile(file("broken").string() + ".corrupt"), bad);
    so->get_data().setField("skin", "dracula");
    EXPECT_TRUE(so->flush());
  }
}

TEST_F(SharedObjectTest, ClearEmptiesTheDataAndRemovesTheFile) {
  auto so = SharedObject::getLocal("tmp");
  Dynamic data = so->get_data();
  data.setField("a", 1);
  ASSERT_TRUE(so->flush());
  so->clear();
  // The handle taken before clear() sees the change: the fields are emptied in place, not swapped
  // for a new object.
  EXPECT_TRUE(data.fields().empty());
  EXPECT_FALSE(fs::exists(file("tmp")));
  SharedObject::forgetAll();
  EXPECT_TRUE(SharedObject::getLocal("tmp")->get_data().fields().empty());
}

TEST_F(SharedObjectTest, DefaultFolderFollowsXdgDataHome) {
  SharedObject::setStorageRoot("");
  const testsupport::ScopedEnv xdg("XDG_DATA_HOME", root_.c_str());
  EXPECT_EQ(SharedObject::storageRoot(), (root_ / "CopyofMOBRA").string());
  setenv("XDG_DATA_HOME", "relative/ignored", 1);  // only an absolute path counts
  EXPECT_NE(SharedObject::storageRoot().find(".local/share/CopyofMOBRA"), std::string::npos);
}

}  // namespace
