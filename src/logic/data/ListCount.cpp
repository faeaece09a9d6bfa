/*
 * Sends the length of each list it receives as a number, and adapts its input and its name to the
 * links made. Counting does not depend on the input's kind, so evaluate and onLinkChanged share no
 * state.
 */
#include "logic/data/ListCount.hpp"

#include "logic/Port.hpp"
#include "logic/data/ListKinds.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.ListCount", ListCount)

ListCount::ListCount(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "List Count", .iconName = "category.png", .inputCount = 1, .outputCount = 1,
                     .inputNames = {"list"}, .outputNames = {"count"}, .passIndices = {true},
                     .inputTypes = {kinds::ANY_LIST}, .outputTypes = {kinds::NUMBER}}) {
  helpLinkOverride = "ListCount";
}

void ListCount::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // A missing list sends nothing and has to close the profiling span itself, while an empty list
  // is counted and sends 0.
  if (!list) {
    TRACE("List Count: a signal without a list at " + toString() + "; nothing to count");
    endProfile();
    return;
  }
  evaluateOutputs(entity, 0, static_cast<double>(list->size()), std::nullopt, nullptr);
}

void ListCount::onLinkChanged(const LinkPtr& link, std::int32_t change) {
  // kinds::read judges the link change. FallBack returns the input and the name to the general
  // form, Take adopts the kind it read, and any other step leaves both alone.
  const auto read = kinds::read(*this, link, change);
  if (read.step == kinds::Change::Step::FallBack) {
    setPortTypes(kinds::ANY_LIST, {inputAt(0)});
    kinds::rename(*this, "List Count");
  } else if (read.step == kinds::Change::Step::Take) {
    inputAt(0)->dataType = read.kind;
    kinds::rename(*this, kinds::kindName(read.kind, "List Count"));
  }
}

}  // namespace logic::data
