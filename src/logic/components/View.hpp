#pragma once
// The Camera block: sets, shakes and zooms the view of the running level, and each logic frame keeps the
// entity that runs it in the middle of the view within bounds given in grid cells. The camera position is
// the level pixel at the view's top-left; the renderer's scroll point holds it negated.
#include <cstdint>

#include "logic/Node.hpp"

namespace render {
class TileRenderSurface;
}

namespace logic::components {

class View : public Node {
 public:
  // The shake offset every Camera block adds, in pixels; stays until the next "move x"/"move y" or reset.
  static std::int32_t shakeX;
  static std::int32_t shakeY;

  static constexpr bool resetOnToggleMode = true;
  View(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  // The camera keeps nothing per entity: an entity's reset has nothing to drop here.
  void resetEntity(const EntityPtr&) override {}
  const NodePropertyTable& properties() const override;

  std::int32_t parallax = 100;
  bool scrollX = true;
  bool scrollY = true;
  // Bounds in grid cells; the defaults (set at construction) cover exactly the first screen.
  std::int32_t minLeft = 0;
  std::int32_t maxRight = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  bool repeatBG = false;

  // The last camera position set/move or the follow step applied; shared by the class's entities.
  std::int32_t prevX = 0;
  std::int32_t prevY = 0;
  bool initialized = false;

 private:
  void apply(render::TileRenderSurface* surface, bool horizontal, std::int32_t value);
  void follow(const EntityPtr& entity, render::TileRenderSurface* surface);
  void zoom(const EntityPtr& entity, double z, const SignalStr& str, const SignalList& list);
};

}  // namespace logic::components
