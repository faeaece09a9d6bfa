#include <gtest/gtest.h>

#include "platform/system/Resets.hpp"
#ifdef MOBRA_WITH_EDITOR
#include "app/Editor.hpp"
#endif

namespace {

// Every static and singleton back to its start value after each test, whatever order the tests run in.
class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { platform::system::Resets::runAll(); }
};

}  // namespace

// The serializer's test classes (tests/zbits/): weak, since the play-only suite links no zbits tests.
[[gnu::weak]] extern void registerZbitsTestClasses();

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (registerZbitsTestClasses) registerZbitsTestClasses();
#ifdef MOBRA_WITH_EDITOR
  Editor::install();  // once: the resets leave an installed editor in place
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
