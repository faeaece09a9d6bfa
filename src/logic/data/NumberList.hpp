#pragma once
// The Number List block: an entity's list of numbers. "set" keeps a copy of the list it is given.
#include "logic/data/ListBlock.hpp"

namespace logic::data {

class NumberList : public ListBlock {
 public:
  NumberList(const EntityClassPtr& entityClass, const platform::Dynamic& record);
};

}  // namespace logic::data
