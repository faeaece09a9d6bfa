#pragma once
// The Bar block's bar over a running game: the kit's progress bar repainted in two colours of the block's
// choosing, a two-pixel frame round the box (hollow: the game shows through) and a filled bar one pixel
// inside it, on whole pixels. Value, maximum and the bar's scale stay the progress bar's.
#include <cstdint>
#include <memory>
#include <optional>

#include "widgets/components/ProgressBar.hpp"

namespace ui::hud {

class HUDProgressBar : public com::corvix::components::ProgressBar {
 public:
  static std::shared_ptr<HUDProgressBar> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0);
  HUDProgressBar();  // use create()

  // Truncates position and box to whole pixels, then paints frame and bar in the current colours. A
  // colour change shows only when this runs; the owner calls it after recolouring. The Bar block calls it
  // on every update, so an unchanged picture is not painted (nor rasterised) again.
  void draw() override;

  // 0xRRGGBB; the bits above are ignored.
  std::int32_t barColor = 0xCCCCCC;
  std::int32_t frameColor = 0xCCCCCC;

 private:
  struct Painted {
    double width, height;
    std::int32_t bar, frame;
    bool operator==(const Painted&) const = default;
  };
  std::optional<Painted> painted_;
};

}  // namespace ui::hud
