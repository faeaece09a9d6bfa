#pragma once
// Ends the program with exit code 0. The application stops cleanly at the end of the frame (a process exit
// mid-frame would race the audio and transfer threads), and no block acts after it in that frame.
#include "logic/Node.hpp"

namespace logic::components {

class ExitGame : public Node {
 public:
  ExitGame(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::components
