/*
 * Describes four small settings panels as tables of rows and builds each panel from its table. A
 * form() function makes its table on the first call and returns a reference to that same table
 * afterwards, and create() hands it to the inherited make together with the block. Rows tie a
 * widget to a member of the block's class, so the panel classes need no code to copy values back
 * and forth.
 */
#include "editor/panels/PropertyPanels.hpp"

#include "logic/properties/Blending.hpp"
#include "logic/properties/Flip.hpp"
#include "logic/properties/Position.hpp"
#include "logic/properties/Rotation.hpp"

namespace ui::nodeproperties {

const forms::Table& PositionProperties::form() {
  using logic::properties::Position;
  // The radio codes are the values pixelUnits takes: "use pixels" stands for 1 and "use grid" for
  // 0.
  static const forms::Table table = forms::Form<Position>("Position")
                                        .radio({{"use pixels", "pixels", 1}, {"use grid", "grid", 0}})
                                        .member(&Position::pixelUnits)
                                        .check("resetVelocity", "Reset speed on update", 180, 32)
                                        .member(&Position::resetVelocity)
                                        .together()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> PositionProperties::create(const logic::NodePtr& node) {
  return make<PositionProperties>(node, form());
}

const forms::Table& RotationProperties::form() {
  using logic::properties::Rotation;
  // The atCommit mark belongs to the check box just before it; Position and Flip leave it out and
  // are written at every click.
  static const forms::Table table = forms::Form<Rotation>("Rotation")
                                        .caption("", 6, 6)  // a spacer above the box
                                        .check("floatingPointValues", "use decimal degrees", 132, 32)
                                        .member(&Rotation::fpv)
                                        .write(forms::Write::atCommit)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> RotationProperties::create(const logic::NodePtr& node) {
  return make<RotationProperties>(node, form());
}

const forms::Table& FlipProperties::form() {
  using logic::properties::Flip;
  static const forms::Table table = forms::Form<Flip>("Flip")
                                        .check("vertical", "vertical")
                                        .member(&Flip::vertical)
                                        .check("globalAxis", "lock flip axis")
                                        .member(&Flip::globalAxis)
                                        .together()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> FlipProperties::create(const logic::NodePtr& node) {
  return make<FlipProperties>(node, form());
}

const forms::Table& BlendingProperties::form() {
  using logic::properties::Blending;
  // The number of rows depends on modeNames, so a loop inside a lambda called on the spot builds
  // the table while it stays a once-initialised static. The captions have no member behind them,
  // so this panel writes nothing to the block.
  static const forms::Table table = [] {
    auto form = forms::Form<Blending>("Blending");
    form.caption("Input Sets Blending:");
    for (const auto& name : Blending::modeNames) form.caption(name);
    return form.table();
  }();
  return table;
}

std::shared_ptr<PropertyLayout> BlendingProperties::create(const logic::NodePtr& node) {
  return make<BlendingProperties>(node, form());
}

}  // namespace ui::nodeproperties
