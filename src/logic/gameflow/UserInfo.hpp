#pragma once
// Sends the signed-in user's id ("id") and then name ("name"); 0 and the empty text while nobody is signed in.
#include "logic/Node.hpp"

namespace logic::gameflow {

class UserInfo : public ::logic::Node {
 public:
  UserInfo(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::gameflow
