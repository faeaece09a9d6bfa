#pragma once
// The Push Motor block: each signal on "x", "y" or "forward" gives the entity's body one push of the incoming
// number along +x, up the screen, or the entity's forward direction, then passes the signal on through the
// output of the same index. A steady push comes from signalling it every frame.
#include <cstdint>
#include <string>

#include "logic/Node.hpp"

namespace core {
class IPhysics;
}

namespace logic::components {

class Motor : public Node {
 public:
  Motor(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // Shows the error message on a class whose bodies do not move.
  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;

  // The blocks that push the same way with their own strength, texts and help.
  struct Kind {
    const char* name;
    const char* icon;
    const char* helpLink;
    const char* notMovable;
    const char* noPhysics;
  };

 protected:
  Motor(const EntityClassPtr& entityClass, const platform::Dynamic& record, const Kind& kind);
  // One push of (x, y) block units.
  virtual void push(core::IPhysics& physics, double x, double y);

 private:
  const Kind& kind_;
};

}  // namespace logic::components
