/*
 * Registers a list block for texts; all its behaviour comes from ListBlock.
 */
#include "logic/data/TextList.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.TextList", TextList)

TextList::TextList(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : ListBlock(entityClass, record, true) {}

}  // namespace logic::data
