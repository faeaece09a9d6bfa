#pragma once
// The base of List Order and List Modify: a mode with its status word, the copy option, and the list input
// that takes its kind (and its output's) from the first list linked into it.
#include <array>
#include <cstdint>
#include <string>

#include "logic/Node.hpp"
#include "logic/data/ListKinds.hpp"

namespace logic::data {

class ListOperator : public Node {
 public:
  std::int32_t get_mode() const { return _mode; }
  // Any whole number is kept (one outside 1 to 3 is traced; the block then says so when it runs); a saved
  // value that is no whole number is traced and ignored.
  std::int32_t set_mode(const platform::Dynamic& mode);
  // The mode's word ("Unknown" outside 1 to 3), after "Copy & " when copying.
  void setStatus();
  void syncState() override { setStatus(); }

  bool copy = false;

 protected:
  ListOperator(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup,
               std::array<const char*, 3> modeNames);

  // "mode" and "copy" on the base's table, for the blocks to extend.
  template <class D>
  static PropertyTable<D> operatorProperties() {
    return PropertyTable<D>(Node::baseProperties())
        .accessor(
            "mode", [](D& block) { return platform::dynamic::Dynamic(block.get_mode()); },
            [](D& block, const platform::Dynamic& value) { block.set_mode(value); })
        .flag("copy", &D::copy);
  }

  // Types input 0 and output 0 by a link change: the first list's kind is taken (and, unless the face is only
  // being drawn, output links into other kinds go), the last link going falls back to any list.
  kinds::Change retype(const LinkPtr& link, std::int32_t change);

  std::int32_t _mode = 1;

 private:
  const std::string _plainName;
  const std::array<const char*, 3> _modeNames;
};

}  // namespace logic::data
