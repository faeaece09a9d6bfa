/*
 * Registers the Number List block and leaves its list handling to ListBlock.
 */
#include "logic/data/NumberList.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.NumberList", NumberList)

NumberList::NumberList(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : ListBlock(entityClass, record, false) {}

}  // namespace logic::data
