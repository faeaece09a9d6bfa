#pragma once
// The Bar block: a horizontal bar on the game screen whose filled part shows a number between 0 and `max`.
// A signal moves what is shown and goes on clamped to 0 … max; the saved `val` is what a rebuilt bar, or a
// reset for editing, shows again. The component is a HUD progress bar, one per block of a class.
#include <cstdint>
#include <memory>

#include "logic/hud/UINode.hpp"

namespace ui::hud {
class HUDProgressBar;
}

namespace logic::hud {

class Bar : public UINode {
 public:
  static constexpr bool resetOnToggleMode = true;
  Bar(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void createComponent() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Mouse interactivity as every HUD block; a reset for editing shows the settings again.
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  // The component shows the settings: maximum, `val`, colours.
  void update();
  std::shared_ptr<ui::hud::HUDProgressBar> bar() const;

  // Getters return the stored values as they are (a random colour keeps its top byte).
  std::int32_t get_max() const { return _max; }
  std::int32_t set_max(std::int32_t value);
  std::int32_t get_val() const { return _val; }
  std::int32_t set_val(std::int32_t value);
  std::int32_t get_frameColor() const { return _frameColor; }
  std::int32_t set_frameColor(std::int32_t value);
  std::int32_t get_barColor() const { return _barColor; }
  std::int32_t set_barColor(std::int32_t value);

 private:
  std::int32_t _max = 0;
  std::int32_t _val = 0;
  std::int32_t _frameColor = 0xCCCCCC;
  std::int32_t _barColor = 0xCCCCCC;
};

}  // namespace logic::hud
