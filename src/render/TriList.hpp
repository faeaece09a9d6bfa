#pragma once
// A triangle list for drawTriangles: x and y per vertex, three indices per triangle, u and v per vertex.
#include <cstdint>
#include <vector>

namespace render {

class TriList {
 public:
  std::vector<double> verts;
  std::vector<std::int32_t> idx;
  std::vector<double> uvs;

  void clear();
  // Appends the other list element by element; its indices are copied as they are, not renumbered.
  void concat(const TriList& other);
};

}  // namespace render
