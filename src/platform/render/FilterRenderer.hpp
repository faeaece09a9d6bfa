#pragma once
#include <memory>

#include "platform/render/RenderSession.hpp"

namespace platform::display {
class BitmapFilter;
class Shader;
}  // namespace platform::display

namespace platform::render {

// Draws display objects that have filters. The object is rendered into an off-screen image that
// covers its drawn area in target pixels, widened by what each filter adds around it (and clipped to
// the target, widened by the same amount); each filter then turns that image into the next, in list
// order; the last image is drawn with the object's colour transform, alpha and blend mode. A
// ShaderFilter at the end of the list draws straight through its program, which receives the
// object's alpha and colour transform. Filters are worked out in target pixels: the object's scale
// does not scale a blur or an offset. A large picture keeps its images between frames and draws them
// again only around what changed in its subtree, each grown by as far as its pass spreads a change.
class FilterRenderer : public FilterHandler {
 public:
  // Makes this the session's filter handler when none is installed (filter constructors call it).
  static void install();

  void drawFiltered(RenderSession& session, const display::DisplayObject& object) override;

  // What a filter adds around the drawn area, in pixels.
  struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  static Margins margins(const display::BitmapFilter& filter);

  // Puts the program of `shader` into `style` for drawing quads or tiles through it. False (and
  // the style unchanged) when the shader cannot draw (its texts do not build): the caller then draws
  // nothing. The source image's sampling stays the caller's choice.
  static bool applyShader(RenderSession& session, const std::shared_ptr<display::Shader>& shader,
                          DrawStyle& style);
};

}  // namespace platform::render
