#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/TriList.hpp"

namespace tri_list_test {

render::TriList triangle(double x, std::int32_t first) {
  render::TriList list;
  list.verts = {x, 0, x + 1, 0, x, 1};
  list.idx = {first, first + 1, first + 2};
  list.uvs = {0, 0, 1, 0, 0, 1};
  return list;
}

TEST(TriList, ConcatWithItselfDoublesEachVector) {
  auto list = triangle(2, 3);
  // Grown past its capacity, so appending through its own iterators would read freed memory.
  list.verts.shrink_to_fit();
  list.idx.shrink_to_fit();
  list.uvs.shrink_to_fit();
  list.concat(list);
  EXPECT_EQ(list.verts, (std::vector<double>{2, 0, 3, 0, 2, 1, 2, 0, 3, 0, 2, 1}));
  EXPECT_EQ(list.idx, (std::vector<std::int32_t>{3, 4, 5, 3, 4, 5}));
  EXPECT_EQ(list.uvs, (std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

}  // namespace tri_list_test
