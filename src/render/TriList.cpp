#include "render/TriList.hpp"

namespace render {

void TriList::clear() {
  verts.clear();
  idx.clear();
  uvs.clear();
}

void TriList::concat(const TriList& other) {
  verts.insert(verts.end(), other.verts.begin(), other.verts.end());
  idx.insert(idx.end(), other.idx.begin(), other.idx.end());
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
}

}  // namespace render
