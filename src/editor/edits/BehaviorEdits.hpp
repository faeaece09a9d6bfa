#pragma once
// The behaviour window's requests on the web API's "behavior" controller: the save of a class's graph and the
// check of its stored version against the one the class holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/edits/Request.hpp"

namespace model {
class BehaviorComponent;
}

namespace edits {

// Sends the component's graph for the class ("new" while its record has no id, else "update" of the record);
// the reply's version becomes the component's, a failure shows the save alert. The request stays in
// `pending` from before it is sent until its reply. Nothing is sent without the right to save.
void saveBehaviors(const std::shared_ptr<model::BehaviorComponent>& component, std::int32_t entityClassId,
                   Unanswered& pending);

// Asks for the stored version of the component's record: `onAnswer` hears whether it differs from the one
// the component holds. No answer, or one that is no number, shows the connection alert and calls `onFailure`.
// Nothing is heard once the component is gone.
std::shared_ptr<Request> checkBehaviorVersion(const std::shared_ptr<model::BehaviorComponent>& component,
                                              std::function<void(bool needsUpdate)> onAnswer,
                                              std::function<void()> onFailure);

}  // namespace edits
