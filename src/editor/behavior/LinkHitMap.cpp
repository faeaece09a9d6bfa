#include "editor/behavior/LinkHitMap.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/RunState.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

LinkHitMap::LinkHitMap(Workbench& owner) : strokes(std::make_shared<platform::display::Sprite>()), owner_(owner) {}

void LinkHitMap::checkSize() {
  const std::int32_t w = std::max(1, static_cast<std::int32_t>(RunState::WIDTH * SCALE));
  const std::int32_t h = std::max(1, static_cast<std::int32_t>(RunState::HEIGHT * SCALE));
  if (!data) {
    TRACE("Initialize clickmap w:" + std::to_string(w) + "," + std::to_string(h));
    data = std::make_shared<platform::display::BitmapData>(w, h, true, BACKGROUND);
    bitmap = std::make_shared<platform::display::Bitmap>(data);
  }
  // The size starts out at 16 x 16, so the first check also runs the resize.
  if (width != w || height != h) {
    TRACE("clickmap needs to be resized:" + std::to_string(w) + "," + std::to_string(h));
    data->dispose();
    data = std::make_shared<platform::display::BitmapData>(w, h, true, BACKGROUND);
    bitmap->set_bitmapData(data);
  }
  width = w;
  height = h;
}

void LinkHitMap::render() {
  checkSize();
  strokes->get_graphics().clear();
  if (const auto level = owner_.get_graph()) {
    for (const auto& [id, link] : level->linkTable) {
      // A link still being drawn (one end only) is no link yet: under the pointer it would hide the pins it
      // is taken to.
      if (!link || !link->input || !link->output) continue;
      const auto view = owner_.linkViewOf(id);
      if (view && view->get_renderable()) view->renderToClickMap();
    }
  }
  data->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)}, BACKGROUND);
  platform::geom::Matrix matrix;
  matrix.scale(SCALE, SCALE);
  // No smoothing: a blended edge between two strokes would read as a third link's id.
  data->draw(strokes, matrix, std::nullopt, platform::display::BlendMode::NORMAL, std::nullopt, false);
}

logic::LinkPtr LinkHitMap::linkAt(double x, double y) const {
  if (!data || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  const double px = std::floor(x * SCALE);
  const double py = std::floor(y * SCALE);
  if (px < 0 || py < 0 || px >= width || py >= height) return nullptr;
  const auto id = static_cast<std::int32_t>(data->getPixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFF);
  // The background is no link, whatever the link table holds.
  if (id == static_cast<std::int32_t>(BACKGROUND & 0xFFFFFF)) return nullptr;
  const auto level = owner_.get_graph();
  if (!level) return nullptr;
  const auto it = level->linkTable.find(id);
  return it == level->linkTable.end() ? nullptr : it->second;
}

void LinkHitMap::followCanvas(double x, double y) {
  if (!bitmap) return;
  bitmap->set_x(-x);
  bitmap->set_y(-y);
}

void LinkHitMap::release() {
  if (!data) return;
  data->dispose();
  data = nullptr;
}

}  // namespace ui
