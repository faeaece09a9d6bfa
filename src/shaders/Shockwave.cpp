/*
 * Pushes texture reads along the radius inside a ring that grows from a centre, leaving the rest
 * of the picture alone. The constructor turns a position into texture terms through centerOf,
 * which reads the view and the current level's scroll once; scrolling later does not move the
 * centre by itself.
 */
#include "shaders/Shockwave.hpp"

#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "shaders/WorldView.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kShockwaveFragment = R"(uniform float uTime;
uniform vec2 center;
uniform float sx;
uniform float sy;
uniform float speed;
void main(void) {
  vec2 uv = openfl_TextureCoordv;
  vec2 texCoord = uv;
  float dist = distance(uv, center);
  float t = uTime * speed;
  const float sz = 0.1;
  // The exact centre has no direction to move in: it stays.
  if (dist <= t + sz && dist >= t - sz && dist > 0.0) {
    float diff = dist - t;
    float powDiff = 1.0 - pow(abs(diff * sx), sy);
    float diffTime = diff * powDiff;
    vec2 diffUV = normalize(uv - center);
    texCoord = uv + diffUV * diffTime;
  }
  gl_FragColor = texture2D(bitmap, texCoord);
}
)";

// The current level's camera scroll, or null without a level or a tile render surface.
const math::Vector2D* levelScroll() {
  const auto& level = game::World::get_instance()->get_level();
  if (!level) return nullptr;
  // The cast gives null for a missing surface or one of another type. The returned pointer aims
  // into the surface, so use it at once and do not keep it.
  const auto* surface = dynamic_cast<const render::TileRenderSurface*>(level->renderSurface.get());
  return surface ? &surface->scroll : nullptr;
}

}  // namespace

std::vector<double> Shockwave::centerOf(double x, double y) {
  const WorldView view = WorldView::read();
  const math::Vector2D* scroll = levelScroll();
  // Both problems can hold at once and are then joined in one trace; neither stops the effect.
  if (!scroll || view.empty) {
    std::string problem = scroll ? "" : "no current level to scroll with, taken as unscrolled";
    if (view.empty) problem += (problem.empty() ? "" : "; ") + WorldView::emptyNote(view);
    TRACE("ERROR: shockwave effect: " + problem);
  }
  const double scrollX = scroll ? scroll->x : 0, scrollY = scroll ? scroll->y : 0;
  // With x 100, scroll -20 and width 800 the centre lies at 80 / 800 = 0.1.
  return {(x + scrollX) / view.width, (y + scrollY) / view.height};
}

Shockwave::Shockwave(double x, double y, double sx, double sy, double speed)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kShockwaveFragment),
      uTime(get_data().getFloat("uTime")),
      center(get_data().getFloat("center")),
      sx(get_data().getFloat("sx")),
      sy(get_data().getFloat("sy")),
      speed(get_data().getFloat("speed")) {
  auto& data = get_data();
  // The ring's radius is uTime times speed, so 0 starts it at the centre; it reaches 0.1 to either
  // side of that radius.
  data.setValue("uTime", {0});
  data.setValue("center", centerOf(x, y));
  data.setValue("sx", {sx});
  data.setValue("sy", {sy});
  data.setValue("speed", {speed});
}

}  // namespace shaders
