#include "logic/properties/Position.hpp"

#include <cmath>
#include <optional>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Position", Position)

namespace {

namespace sysnum = platform::system::num;

NodeSetup positionSetup() {
  return NodeSetup{.name = "Position", .iconName = "transform_move.png", .inputCount = 4, .outputCount = 2,
                   .inputNames = {"x", "y", "+x", "+y"}, .outputNames = {"x out", "y out"},
                   .passIndices = {true, true, true, true}};
}

// The grid as the current level lays it out: the cell size and the background layer's offset.
struct CellFrame {
  double size = 0;
  double layerX = 0;
  double layerY = 0;

  // The centre of cell c on an axis whose layer offset is `layer`.
  double centre(double c, double layer) const { return c * size + layer + size / 2; }
  // The cell holding pixel p, truncated toward zero; offsets are deliberately not removed first.
  double cellOf(double p) const {
    const double q = p / size;
    return std::isfinite(q) ? sysnum::toInt(q) : 0;
  }
};

// A cell size below 1 has no cells to count: such a grid move is refused.
std::optional<CellFrame> currentCells() {
  const std::int32_t size = RunState::cellSize;
  if (size < 1) {
    TRACE("ERROR - refusing a grid move with a cell size of " + std::to_string(size));
    return std::nullopt;
  }
  CellFrame frame{.size = static_cast<double>(size)};
  const auto& world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  if (level && level->bgLayer) {
    frame.layerX = level->bgLayer->get_x();
    frame.layerY = level->bgLayer->get_y();
  }
  return frame;
}

bool legacyGame() {
  const auto& world = game::World::_instance;
  return world && world->zembrixVersion < 2;
}

}  // namespace

Position::Position(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, positionSetup()) {
  set_active(true);
  serializable(record, {"pixelUnits", "resetVelocity"});
  if (entityClass) {
    entityClass->makeDynamic();
    entityClass->disjoin = true;  // a moved body cannot be part of the merged static colliders
  }
}

const NodePropertyTable& Position::properties() const {
  static const NodePropertyTable table = PropertyTable<Position>(Node::baseProperties())
                                             .flag("pixelUnits", &Position::pixelUnits)
                                             .flag("resetVelocity", &Position::resetVelocity);
  return table;
}

void Position::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity || index < 0 || index > 3) {
    if (!entity) TRACE("ERROR - unable to position invalid entity in node:" + toString());
    endProfile();
    return;
  }
  const double n = numberOf(num);
  const bool alongX = index % 2 == 0;
  const bool relative = index >= 2;
  const std::int32_t out = index % 2;
  const std::optional<CellFrame> cells = pixelUnits ? std::nullopt : currentCells();
  const bool moves = pixelUnits || cells.has_value();

  if (!entity->physics) {
    if (!entity->runTimePos) {
      const auto& image = entity->get_image();
      entity->runTimePos = math::Vector2D(entity->displayPos.x + (image ? image->boundCenter.x : 0),
                                          entity->displayPos.y + (image ? image->boundCenter.y : 0));
    }
    double& axis = alongX ? entity->runTimePos->x : entity->runTimePos->y;
    if (moves) {
      if (pixelUnits) {
        axis = relative ? axis + n : n;
      } else {
        const double layer = alongX ? cells->layerX : cells->layerY;
        axis = cells->centre(relative ? cells->cellOf(axis) + n : n, layer);
      }
    }
    // "x" and "y" send the number they were given; "+x" and "+y" the coordinate reached.
    evaluateOutputs(entity, out, relative ? axis : n, std::nullopt, nullptr);
    return;
  }

  auto& body = *entity->physics;
  const math::Vector2D p = body.get_pos();
  if (moves) {
    double x = p.x;
    double y = p.y;
    double& axis = alongX ? x : y;
    if (pixelUnits) {
      axis = relative ? axis + n : n;
      if (!relative && legacyGame()) {
        // Older games stored bodies shifted by whole cells; only the coordinate not being set is corrected.
        const std::int32_t size = RunState::cellSize;
        if (alongX)
          y -= sysnum::mul(core::Entity::legacyOffsetY, size);
        else
          x -= sysnum::mul(core::Entity::legacyOffsetX, size);
      }
    } else {
      const double layer = alongX ? cells->layerX : cells->layerY;
      axis = cells->centre(relative ? cells->cellOf(axis) + n : n, layer);
    }
    body.moveTo(x, y, resetVelocity);
  }
  const math::Vector2D now = body.get_pos();
  evaluateOutputs(entity, out, intOf(alongX ? now.x : now.y), std::nullopt, nullptr);
}

}  // namespace logic::properties
