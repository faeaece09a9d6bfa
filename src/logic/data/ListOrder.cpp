/*
 * Orders each list as it arrives and sends it on in the same call, keeping nothing per entity. The
 * mode picks the operation and the list input's kind helps pick the comparison; the work itself is
 * done by sortItems, shuffleItems and std::reverse. Link changes are left wholly to retype in the
 * base.
 */
#include "logic/data/ListOrder.hpp"

#include <algorithm>

#include "logic/Port.hpp"
#include "logic/data/ListItems.hpp"
#include "logic/data/ListKinds.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;
namespace num = platform::system::num;

REGISTER_NODE("logic.data.ListOrder", ListOrder)

ListOrder::ListOrder(const EntityClassPtr& entityClass, const Dynamic& record)
    : ListOperator(entityClass, record,
                   NodeSetup{.name = "List Order", .iconName = "category.png", .inputCount = 1, .outputCount = 1,
                             .inputNames = {"in"}, .outputNames = {"out"}, .passIndices = {true},
                             .inputTypes = {kinds::ANY_LIST}, .outputTypes = {kinds::ANY_LIST}},
                   {"Sort", "Reverse", "Shuffle"}) {
  serializable(record, {"mode", "copy", "numSort"});
  // Brings the status in line with the loaded mode and copy flag.
  setStatus();
}

const NodePropertyTable& ListOrder::properties() const {
  static const NodePropertyTable table =
      operatorProperties<ListOrder>().flag("numSort", &ListOrder::numSort).table();
  return table;
}

void ListOrder::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!list) {
    TRACE("List Order: a signal without a list at " + toString() + "; nothing to order");
    endProfile();
    return;
  }
  // Without `copy` this is the sender's own list, so its order changes for every holder.
  const auto items = copy ? Dynamic::makeList(*list) : list;
  switch (_mode) {
    case ORDER_SORT: {
      const PortPtr in = inputAt(0);
      // Numeric sorting applies to a Text List only; for other kinds the flag has no effect. It
      // puts "2.25" before "2.5", which the default sort leaves in their order because both count
      // as 2.
      if (numSort && in && in->dataType == kinds::TEXT_LIST) {
        TRACE("Force numeric sorting");
        sortItems(*items, [](const Dynamic& a, const Dynamic& b) {
          const double x = itemNumber(a).value_or(std::nan(""));
          const double y = itemNumber(b).value_or(std::nan(""));
          TRACE("Compare " + num::numberToString(x) + "/" + num::numberToString(y));
          // A text without a number is NaN, for which both tests fail, so it counts as equal to
          // any item. sortItems is built to cope with that, where std::sort would need a
          // consistent order.
          return x < y ? -1 : x > y ? 1 : 0;
        });
      } else {
        TRACE("Default sort");
        sortItems(*items, [](const Dynamic& a, const Dynamic& b) {
          // Compared instead of subtracted, since the difference of two Ints can overflow. The
          // numbers 1.7 and 1.2 both count as 1 and keep their order.
          const std::int32_t x = wholeValue(a), y = wholeValue(b);
          return x < y ? -1 : x > y ? 1 : 0;
        });
      }
      break;
    }
    case ORDER_REVERSE:
      std::reverse(items->begin(), items->end());
      break;
    case ORDER_SHUFFLE:
      shuffleItems(*items);
      break;
    // An unknown mode leaves the items as they are, and the list is still sent.
    default:
      TRACE("Error! Invalid ORDER mode found:" + std::to_string(_mode));
      break;
  }
  // The number and text that came with the list travel on with it.
  evaluateOutputs(entity, 0, num, str, items);
}

void ListOrder::onLinkChanged(const LinkPtr& link, std::int32_t change) { retype(link, change); }

}  // namespace logic::data
