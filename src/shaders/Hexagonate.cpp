/*
 * Gives each pixel the colour found at the nearest point of a triangular lattice, which makes
 * hexagonal cells. The shader skews the position so that lattice points fall on whole numbers,
 * compares the three corners of the enclosing triangle and undoes the skew for the chosen one. The
 * constructor supplies the cell size and the view size.
 */
#include "shaders/Hexagonate.hpp"

#include "platform/system/Trace.hpp"
#include "shaders/WorldView.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kHexagonateFragment = R"(uniform vec2 center;
uniform vec2 texSize;
uniform float scale;
uniform float uTime;
void main(void) {
  vec2 tex = (openfl_TextureCoordv * texSize - center) / scale;
  // Skew to a triangular lattice.
  tex.y /= 0.866025404;
  tex.x -= tex.y * 0.5;
  vec2 a;
  if (tex.x + tex.y - floor(tex.x) - floor(tex.y) < 1.0) {
    a = vec2(floor(tex.x), floor(tex.y));
  } else {
    a = vec2(ceil(tex.x), ceil(tex.y));
  }
  vec2 b = vec2(ceil(tex.x), floor(tex.y));
  vec2 c = vec2(floor(tex.x), ceil(tex.y));
  vec3 cube = vec3(tex.x, tex.y, 1.0 - tex.x - tex.y);
  vec3 cubeA = vec3(a.x, a.y, 1.0 - a.x - a.y);
  vec3 cubeB = vec3(b.x, b.y, 1.0 - b.x - b.y);
  vec3 cubeC = vec3(c.x, c.y, 1.0 - c.x - c.y);
  float alen = length(cube - cubeA);
  float blen = length(cube - cubeB);
  float clen = length(cube - cubeC);
  vec2 choice;
  if (alen < blen) {
    if (alen < clen) {
      choice = a;
    } else {
      choice = c;
    }
  } else {
    if (blen < clen) {
      choice = b;
    } else {
      choice = c;
    }
  }
  choice.x += choice.y * 0.5;
  choice.y *= 0.866025404;
  choice *= scale / texSize;
  gl_FragColor = texture2D(bitmap, choice + center / texSize);
}
)";

}  // namespace

Hexagonate::Hexagonate(double scale)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kHexagonateFragment),
      center(get_data().getFloat("center")),
      texSize(get_data().getFloat("texSize")),
      scale(get_data().getFloat("scale")),
      uTime(get_data().getFloat("uTime")) {
  const WorldView view = WorldView::read();
  // Only traced: the effect is still built, with the width and height that read() returned.
  if (view.empty) TRACE("ERROR: hexagon effect: " + WorldView::emptyNote(view));
  auto& data = get_data();
  // With 5, a pixel at x 7, y 0 lies at 1.4 on the lattice; 1 is nearer than 2, so it shows the
  // colour from x 5.
  data.setValue("scale", {scale});
  data.setValue("center", {0, 0});
  data.setValue("texSize", {view.width, view.height});
}

}  // namespace shaders
