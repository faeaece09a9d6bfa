#pragma once
// Pauses ("pause") and resumes ("play") the game. Its `rwp` setting marks its own entity class as one whose
// triggers keep firing while the game is paused; restoring the setting writes it again each time the class's
// graph is built.
#include "logic/Node.hpp"

namespace logic::gameflow {

class Pause : public ::logic::Node {
 public:
  Pause(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  bool get_rwp() const { return _rwp; }
  // Stores the flag and copies it into the behaviour component of the block's class, when it has one.
  bool set_rwp(bool value);

 private:
  bool _rwp = false;
};

}  // namespace logic::gameflow
