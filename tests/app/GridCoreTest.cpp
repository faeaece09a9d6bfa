// The grid object: construction, cell size, enabling, level hooks, editing layers and the scroll area.
#include "app/GridFixture.hpp"

namespace {

using gridtest::GridTest;

TEST_F(GridTest, TheFixtureHasAnEnabledGridOverAPlacedEntity) {
  auto cls = makeClass(1);
  auto e = place(cls, 5, 2, 3);
  EXPECT_TRUE(grid->get_enabled());
  EXPECT_EQ(Grid::instance, grid);
  ASSERT_TRUE(e->imageWrapper);
  EXPECT_TRUE(e->imageWrapper->get_stage());
}

}  // namespace
