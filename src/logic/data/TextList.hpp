#pragma once
// The Text List block: an entity's list of texts. "set" keeps the list it is given, so the sender and this
// block share it.
#include "logic/data/ListBlock.hpp"

namespace logic::data {

class TextList : public ListBlock {
 public:
  TextList(const EntityClassPtr& entityClass, const platform::Dynamic& record);
};

}  // namespace logic::data
