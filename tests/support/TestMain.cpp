#include <gtest/gtest.h>

#include "platform/system/Resets.hpp"
#include "server/SerialClasses.hpp"
#ifdef MOBRA_WITH_EDITOR
#include "editor/shell/Editor.hpp"
#endif

#ifdef MOBRA_WHOLE_SUITE
namespace zbitstest {
// The serializer's test classes, registered after the program's and before any serializer freezes the registry.
void registerReferenceTestClasses();
void registerZbitsTestClasses();
}  // namespace zbitstest
#endif

namespace {

// Every static and singleton back to its start value after each test, whatever order the tests run in.
class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { platform::system::Resets::runAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  server::registerSerialClasses();  // as the program does at start-up, before any serializer is made
#ifdef MOBRA_WHOLE_SUITE
  zbitstest::registerReferenceTestClasses();
  zbitstest::registerZbitsTestClasses();
#endif
#ifdef MOBRA_WITH_EDITOR
  Editor::install();  // once: the resets leave an installed editor in place
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
