#include "render/TriList.hpp"

namespace render {

void TriList::clear() {
  verts.clear();
  idx.clear();
  uvs.clear();
}

namespace {
// The length is read once, before appending: `from` may be `to` itself, whose iterators the growth would
// invalidate.
template <class T>
void appendTo(std::vector<T>& to, const std::vector<T>& from) {
  const std::size_t n = from.size();
  to.reserve(to.size() + n);
  for (std::size_t i = 0; i < n; ++i) to.push_back(from[i]);
}
}  // namespace

void TriList::concat(const TriList& other) {
  appendTo(verts, other.verts);
  appendTo(idx, other.idx);
  appendTo(uvs, other.uvs);
}

}  // namespace render
