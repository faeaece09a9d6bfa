/*
 * Builds the widgets for editing one class and carries their values back into the shared edit.
 * build() fills the properties column on each layer; layer 1 also gets physics widgets, while
 * other layers get fixed physics values and leave those widget pointers null. After that, control
 * arrives through listeners: a handler reads its widget, updates the class and sets dirty flags,
 * and requests the form can't meet itself go to the Host. Physics boxes depend on one another, and
 * synchPhysicsState keeps them consistent.
 */
#include "editor/content/EntityClassForm.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/ClassEdits.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Easing.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::HBox;
using com::corvix::components::HUISlider;
using com::corvix::components::InputText;
using com::corvix::components::Label;
using com::corvix::components::NumericStepper;
using com::corvix::components::Panel;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
namespace entity_form {

using Container = std::shared_ptr<platform::display::DisplayObjectContainer>;

// The persistence choices by list position, with their labels.
constexpr std::array<const char*, 3> kPersistence{core::EntityClass::PERSIST_NONE, core::EntityClass::PERSIST_LOCAL,
                                                  core::EntityClass::PERSIST_GLOBAL};
// Matched by position with kPersistence above, because persistUpdate turns the picked row into a
// stored value by index: row 1 shows "Keep on level restart" and stores PERSIST_LOCAL. Reorder or
// extend both arrays together.
constexpr std::array<const char*, 3> kPersistenceLabels{"Reset on level start", "Keep on level restart",
                                                        "Keep between levels"};
// The row number is itself the replication policy: picking "Player Object" stores 2. Moving an
// entry would change what the numbers already held by classes mean.
constexpr std::array<const char*, 3> kReplicationLabels{"No Multiplayer", "Shared Object", "Player Object"};
// These texts are both the rows shown and the values stored in the class's forward field, so
// changing one would stop existing values from matching.
constexpr std::array<const char*, 4> kDirections{"up", "down", "left", "right"};

template <std::size_t N>
Dynamic::ListPtr itemsOf(const std::array<const char*, N>& texts) {
  auto items = Dynamic::makeList();
  for (const char* text : texts) items->push_back(Dynamic(std::string(text)));
  return items;
}

std::shared_ptr<HBox> row(const Container& column, double spacing = EntityClassForm::MARGIN) {
  auto box = HBox::create(column);
  box->set_spacing(spacing);
  return box;
}

// A label row: each label 152 wide, 10 pixels down in its row.
void labelRow(const Container& column, std::initializer_list<std::string> texts) {
  auto box = row(column);
  for (const auto& text : texts) {
    auto label = Label::create(box, 0, 10, text);
    label->setSize(152, label->get_height());
  }
}

// known tells an unsupported layer apart from a supported one that has no classes; both give an
// empty list, but only the first makes the callers log an error.
std::vector<std::shared_ptr<core::EntityClass>> layerClasses(std::int32_t layer, bool& known) {
  const auto& library = game::World::get_instance()->library;
  known = true;
  switch (layer) {
    case 0:
      return library->get_allBG();
    case 1:
      return library->get_allFG();
    case 2:
      return library->get_allUI();
    default:
      known = false;
      return {};
  }
}

// The packaged picture of the path, else the path itself, fetched from the asset server.
IconButton::Picture iconPicture(const char* path) {
  if (platform::assets::Assets::exists(path, platform::assets::AssetType::IMAGE))
    if (auto picture = platform::assets::Assets::getBitmapData(path)) return picture;
  return std::string(path);
}

std::string selectedText(const ComboBox& box) {
  const Dynamic item = box.get_selectedItem();
  return item.isNull() ? std::string() : item.toText();
}

}  // namespace entity_form

// The host is kept by reference and must outlive the form. A shared_ptr must own the form before
// build() runs, as weak_from_this() would otherwise be empty and the callbacks using it would do
// nothing.
EntityClassForm::EntityClassForm(Host& host, std::shared_ptr<edits::ClassEdit> edit)
    : edit(std::move(edit)), host_(host) {}

std::string EntityClassForm::className() const {
  return entityClassName ? entityClassName->get_text() : edit->entityClass->get_name();
}

void EntityClassForm::build(const entity_form::Container& frame, std::int32_t layer) {
  if (built()) return;
  auto outer = VBox::create(frame, 20, 20);
  outer->setSize(WINDOW_W, outer->get_height());
  auto panel = Panel::create(outer, 0, 0, static_cast<int>(WINDOW_W - 40), 350);
  // The clip is 338 pixels wide (378 - 40), the size of the panel, so whatever part of the columns
  // lies outside it stays hidden until togglePhysics moves them.
  panel->set_scrollRect(platform::geom::Rectangle(0, 0, WINDOW_W - 40, 350));
  columns = HBox::create(panel);
  columns->set_spacing(MARGIN);
  auto properties = VBox::create(columns);
  properties->setSize(WINDOW_W_BG, 350);
  properties->set_spacing(10);
  auto physics = VBox::create(columns);
  buildProperties(properties);
  // The physics column is filled only on layer 1. On other layers fixPhysics changes the class and
  // marks the edit dirty as soon as the form is built.
  if (layer == 1)
    buildPhysics(physics);
  else
    fixPhysics(layer);

  auto buttons = entity_form::row(outer);
  okButton = CustomButton::create(buttons, 0, 0, "OK", Listener::method(this, &EntityClassForm::okClicked), 152, 40);
  if (layer == 1) {
    physicsBtn =
        CustomButton::create(buttons, 0, 0, "Physics >", Listener::method(this, &EntityClassForm::togglePhysics), 152,
                             40, Style::darkSlices);
    physicsBtn->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  }
  if (const auto& tint = Style::ICON_COLOR_XFORM) {
    for (const auto* button : {&behaviorBtn, &deleteButton, &addButton, &circleBtn, &rectBtn, &capsuleBtn, &polyBtn})
      if (*button && (*button)->icon) (*button)->icon->set_colorTransform(*tint);
  }
}

// Nothing under the button hears the click that closed the window.
void EntityClassForm::okClicked(Event& event) {
  host_.onOK();
  event.stopImmediatePropagation();
}

void EntityClassForm::buildProperties(const entity_form::Container& column) {
  const auto& cls = edit->entityClass;
  const bool withEntity = static_cast<bool>(edit->entity);
  // Callbacks hold the form weakly: it owns the buttons, so a strong pointer inside them would
  // form a cycle that keeps both alive. If the form is gone, a click does nothing.
  const std::weak_ptr<EntityClassForm> weak = weak_from_this();
  const auto call = [weak](void (Host::*fn)()) {
    return [weak, fn](Event&) {
      if (const auto self = weak.lock()) (self->host_.*fn)();
    };
  };

  auto pictureRow = entity_form::row(column, 54);
  pictureRow->set_x(20);
  const auto& image = cls->get_image();
  imageBtn =
      IconButton::create(pictureRow, image ? IconButton::Picture(image->get_bitmapData()) : IconButton::Picture(), 0, 0,
                         "edit sprite", call(&Host::changeImage), true, 4, IconButton::kDefaultPlaceholder,
                         static_cast<int>(THUMB_BTN), static_cast<int>(THUMB_BTN));
  imageBtn->set_labelAlign(IconButtonAlign::LabelBottom);
  imageBtn->labelOffset = 39;
  // The subscription is kept in a member so that release() can cancel it; until then a new picture
  // on the class reaches the thumbnail through onSpriteChanged.
  spriteSub_ = cls->subscribe("bitmapChanged", Listener::method(this, &EntityClassForm::onSpriteChanged));

  auto stack = VBox::create(pictureRow);
  stack->set_spacing(10);
  behaviorBtn = IconButton::create(stack, entity_form::iconPicture("assets/icons/circuit.png"), 0, 0, "Behaviors",
                                   call(&Host::editBehavior), true, 12, IconButton::kDefaultPlaceholder, 152, 40);
  behaviorBtn->setIconSize(16, 16);
  // These two actions need a placed object whose class isn't new; editing a class alone, or a new
  // one, leaves both buttons null.
  if (withEntity && !edit->isNew) {
    deleteButton = IconButton::create(stack, entity_form::iconPicture("assets/icons/trash.png"), 0, 0, "Delete All",
                                      call(&Host::confirmDelete), true, 20, IconButton::kDefaultPlaceholder, 152, 40);
    addButton = IconButton::create(stack, entity_form::iconPicture("assets/icons/entity_add.png"), 0, 0, "Add to Level",
                                   call(&Host::clone), true, 20, IconButton::kDefaultPlaceholder, 152, 40);
    addButton->setIconSize(16, 16);
  }

  if (withEntity)
    entity_form::labelRow(column, {"Type", "Name"});
  else
    entity_form::labelRow(column, {"Type"});
  auto names = entity_form::row(column);
  const Listener nameChanged = Listener::method(this, &EntityClassForm::nameUpdate);
  entityClassName = InputText::create(names, 0, 0, cls->get_name(), nameChanged);
  entityClassName->setSize(152, 32);
  entityClassName->set_maxChars(static_cast<std::int32_t>(edits::kMaxClassName));
  if (withEntity) {
    entityName = InputText::create(names, 0, 0, edit->entity->name, nameChanged);
    entityName->setSize(152, 32);
  }

  entity_form::labelRow(column, {"Parent", "Reset"});
  auto pickers = entity_form::row(column);
  // The list starts out null and is filled by the callback on opening, so the current parent has
  // no row to select yet and is shown by setting the button's label.
  parentPicker = ComboBox::create(pickers, 0, 0, "None Selected", nullptr, 152, 32);
  parentPicker->itemPopulateCallback = [weak](const Dynamic::ListPtr& items) {
    if (const auto self = weak.lock()) self->parentPopulateCallback(items);
  };
  if (cls->parent) parentPicker->setLabelButtonLabel(cls->parent->get_name());
  parentPicker->addEventListener(Event::SELECT, Listener::method(this, &EntityClassForm::handleParentSelect));
  persistence = ComboBox::create(pickers, 0, 0, entity_form::kPersistenceLabels[0],
                                 entity_form::itemsOf(entity_form::kPersistenceLabels), 152, 32);
  // Row 0 is the fallback: a class with no persistence, or a value outside the table, shows "Reset
  // on level start". PERSIST_GLOBAL matches at i = 2 and shows "Keep between levels".
  std::int32_t kept = 0;
  for (std::size_t i = 0; i < entity_form::kPersistence.size(); ++i)
    if (cls->persistence && *cls->persistence == entity_form::kPersistence[i]) kept = static_cast<std::int32_t>(i);
  persistence->set_selectedIndex(kept);
  persistence->setLabelButtonLabel(entity_form::kPersistenceLabels[static_cast<std::size_t>(kept)]);
  // Added after the initial selection, so filling in the form can't run persistUpdate and mark the
  // class as changed.
  persistence->addEventListener(Event::SELECT, Listener::method(this, &EntityClassForm::persistUpdate));

  entity_form::labelRow(column, {"Display Order", "Multiplayer"});
  auto orders = entity_form::row(column);
  sortingLayer = NumericStepper::create(orders, 0, 0);
  sortingLayer->setSize(152, 32);
  sortingLayer->set_minimum(1);
  sortingLayer->set_value(cls->get_gameLayer());
  sortingLayer->addEventListener(Event::CHANGE, Listener::method(this, &EntityClassForm::handleLayerSelect));
  replication = ComboBox::create(orders, 0, 0, entity_form::kReplicationLabels[0],
                                 entity_form::itemsOf(entity_form::kReplicationLabels), 152, 32);
  // A policy outside 0 to 2 has no row, so the box keeps its default caption and the class keeps
  // its number until the user picks something.
  const std::int32_t policy = cls->get_replicationPolicy();
  if (policy >= 0 && policy < static_cast<std::int32_t>(entity_form::kReplicationLabels.size())) {
    replication->set_selectedIndex(policy);
    replication->setLabelButtonLabel(entity_form::kReplicationLabels[static_cast<std::size_t>(policy)]);
  }
  replication->addEventListener(Event::SELECT, Listener::method(this, &EntityClassForm::handleReplicationSelect));
}

void EntityClassForm::buildPhysics(const entity_form::Container& column) {
  const auto& cls = edit->entityClass;
  const Listener sync = Listener::method(this, &EntityClassForm::synchPhysicsState);
  const auto check = [&sync](const std::shared_ptr<HBox>& box, const char* label, bool ticked) {
    auto c = CheckBox::create(box, 0, 0, label, sync);
    c->setSize(152, 32);
    c->set_selected(ticked);
    return c;
  };
  auto first = entity_form::row(column);
  moves = check(first, "movable", cls->get_moves());
  gravity = check(first, "affected by gravity", cls->gravityEnabled);
  gravity->set_visible(moves->get_selected());
  rightRow2 = entity_form::row(column);
  solid = check(rightRow2, "is solid", cls->solid);
  collides = check(rightRow2, "enable collisions", cls->collides);
  physicsRot = check(rightRow2, "enable rotation", cls->get_physicsRotEnabled());
  // Solid classes show the rotation box and the others the collision box, since ticking solid also
  // ticks collisions in synchPhysicsState.
  collides->set_visible(!solid->get_selected());
  physicsRot->set_visible(solid->get_selected());

  const Listener update = Listener::method(this, &EntityClassForm::physicsUpdate);
  const auto slider = [&](const char* label, double min, double max, double value) {
    auto s = HUISlider::create(column, 16, 0, label, update);
    s->setSize(280, 24);
    s->setSliderParams(min, max, value);
    s->get_captionLabel()->setSize(80, 32);
    return s;
  };
  // Density is multiplied by 50, so a stored 1 shows as 50 and the slider's 0.1 to 100 covers
  // 0.002 to 2. Bounce and friction use 100, so 0.25 shows as 25. physicsUpdate divides by the
  // same factors, and the two places must agree.
  density = slider("Density", 0.1, 100, cls->density * 50);
  density->set_enabled(moves->get_selected());
  restitution = slider("Bounce", 0, 100, cls->restitution * 100);
  restitution->set_enabled(solid->get_selected());
  friction = slider("Friction", 0, 100, cls->friction * 100);
  friction->set_enabled(solid->get_selected());
  auto spacer = Panel::create(column, 0, 0, 152, 6);
  spacer->set_alpha(0);

  auto dirRow = entity_form::row(column);
  dirLabel = Label::create(dirRow, 0, 8, "Forward direction");
  dirLabel->setSize(132, 32);
  dir = ComboBox::create(dirRow, 0, 0, "forward", entity_form::itemsOf(entity_form::kDirections), 152, 32);
  for (std::size_t i = 0; i < entity_form::kDirections.size(); ++i)
    if (cls->forward && *cls->forward == entity_form::kDirections[i]) {
      dir->set_selectedIndex(static_cast<std::int32_t>(i));
      dir->setLabelButtonLabel(entity_form::kDirections[i]);
    }
  dirLabel->set_enabled(cls->get_moves());
  dir->set_enabled(cls->get_moves());
  dir->addEventListener(Event::SELECT, Listener::method(this, &EntityClassForm::handleDirectionSelect));

  auto caption = VBox::create(column);
  caption->setSize(200, 20);
  caption->set_alignment(VBox::CENTER);
  Label::create(caption, 0, 0, "Collision Shape");
  auto shapes = entity_form::row(column);
  const std::weak_ptr<EntityClassForm> weak = weak_from_this();
  // The handler pointer does two jobs: it is what a click runs, and collidersOf maps it to the
  // collider that decides whether the button starts pressed. A class without a collider starts
  // with none pressed.
  const auto shape = [&](const char* label, const char* icon, void (EntityClassForm::*fn)()) {
    auto b = IconButton::create(
        shapes, entity_form::iconPicture(icon), 0, 0, label,
        [weak, fn](Event&) {
          if (const auto self = weak.lock()) (self.get()->*fn)();
        },
        true, 4, IconButton::kDefaultPlaceholder, 70, 70);
    b->set_labelAlign(IconButtonAlign::LabelBottom);
    b->labelOffset = 24;
    b->set_toggle(true);
    b->set_enabled(cls->collides);
    b->set_selected(cls->collider && *cls->collider == collidersOf(fn));
    return b;
  };
  circleBtn = shape("Circle", "assets/icons/collider_circle.png", &EntityClassForm::selectCircle);
  rectBtn = shape("Rectangle", "assets/icons/collider_rect.png", &EntityClassForm::selectRect);
  capsuleBtn = shape("Capsule", "assets/icons/collider_capsule.png", &EntityClassForm::selectCapsule);
  polyBtn = shape("Polygon", "assets/icons/collider_poly.png", &EntityClassForm::selectPolygon);
}

// Whatever isn't one of the three tested handlers counts as polygon, so a further shape needs its
// own test here or its button would light up for polygon classes.
const char* EntityClassForm::collidersOf(void (EntityClassForm::*fn)()) {
  if (fn == &EntityClassForm::selectCircle) return core::EntityClass::COLLIDER_CIRCLE;
  if (fn == &EntityClassForm::selectRect) return core::EntityClass::COLLIDER_RECTANGLE;
  if (fn == &EntityClassForm::selectCapsule) return core::EntityClass::COLLIDER_PLAYER;
  return core::EntityClass::COLLIDER_POLYGON;
}

// Background and interface objects keep no physics of their own: what the next save writes.
void EntityClassForm::fixPhysics(std::int32_t layer) {
  const auto& cls = edit->entityClass;
  cls->set_moves(layer != 0);
  cls->gravityEnabled = false;
  cls->solid = false;
  cls->collides = false;
  cls->forward = std::string("right");
  edit->entityClassDirty = true;
  edit->physicsDirty = true;
}

void EntityClassForm::changed() { edit->entityClassDirty = true; }

void EntityClassForm::onSpriteChanged() {
  const auto& image = edit->entityClass->get_image();
  if (imageBtn && image) imageBtn->setIconData(image->get_bitmapData());
}

void EntityClassForm::togglePhysics() {
  if (!columns) return;
  // The target comes from the flag's old value, and the flag then flips without waiting for the
  // slide to end, so a click in mid-slide sends the columns back the other way.
  const double target = showingPhysics ? 0 : PHYSICS_SHIFT;
  platform::tween::Tween::to(columns, 0.3, {{"x", target}}).ease(platform::tween::Quad::easeOut);
  showingPhysics = !showingPhysics;
  if (physicsBtn) physicsBtn->set_label(showingPhysics ? "< Properties" : "Physics >");
  Tutorial::get_instance()->editPhysics();
}

void EntityClassForm::handleLayerSelect() {
  const double value = sortingLayer->get_value();
  // Converting a double outside the int32 range is undefined in C++, so the value is cut to a
  // whole number and clamped first, and NaN or infinity becomes 0. 2.7 gives 2; 5e12 gives
  // 1000000000.
  const std::int32_t n = std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(std::trunc(value), -1e9, 1e9)) : 0;
  if (edit->isNew) {
    edit->entityClass->set_gameLayer(n);
    return;
  }
  edit->entityClass->updateGameLayer(n);
  changed();
  TRACE("update layer: " + std::to_string(edit->entityClass->get_gameLayer()));
}

void EntityClassForm::handleReplicationSelect() {
  changed();
  const std::int32_t index = replication->get_selectedIndex();
  edit->entityClass->set_replicationPolicy(std::max(0, index));
  TRACE("update replication policy: " + std::to_string(index));
}

void EntityClassForm::handleDirectionSelect() {
  const std::string chosen = entity_form::selectedText(*dir);
  edit->entityClass->forward = chosen.empty() ? std::string("right") : chosen;
  changed();
  TRACE("update forward direction: " + *edit->entityClass->forward);
}

void EntityClassForm::handleParentSelect() {
  const auto& cls = edit->entityClass;
  const std::string chosen = entity_form::selectedText(*parentPicker);
  // "None" is the row parentPopulateCallback puts first. It is handled before the layer lookup, so
  // a parent can be cleared even on a layer that has no class list.
  if (chosen == "None") {
    cls->updateParent(nullptr);
    changed();
    return;
  }
  bool known = false;
  const auto classes = entity_form::layerClasses(RunState::editingLayer, known);
  if (!known) {
    TRACE("Error! unable to populate parent list");
    return;
  }
  // The list carries names only, so the class is looked up again by name. The loop runs on after a
  // match: if several eligible classes share the name, the last one stays as parent.
  for (const auto& other : classes) {
    if (!other || other->get_name() != chosen) continue;
    // A same-named class that is this one or below it would close a loop.
    if (!cls->canInheritFrom(other)) {
      TRACE("skipping parent " + other->describe() + ": " + cls->describe() + " cannot inherit from it");
      continue;
    }
    cls->updateParent(other);
    TRACE("Selected parent:" + (cls->parent ? cls->parent->toString() : std::string("null")));
  }
  changed();
}

void EntityClassForm::persistUpdate() {
  const std::int32_t index = persistence->get_selectedIndex();
  const auto& cls = edit->entityClass;
  // An index outside 0 to 2 falls back to the first value, PERSIST_NONE. The literal 3 is the size
  // of kPersistence and has to grow with it.
  cls->persistence =
      std::string(entity_form::kPersistence[index >= 0 && index < 3 ? static_cast<std::size_t>(index) : 0]);
  TRACE("update persistence:" + *cls->persistence);
  if (edit->entity)
    if (const auto& level = game::World::get_instance()->get_level()) level->updatePersistence(edit->entity);
  changed();
}

// On entry the class still holds the old settings and the boxes the new ones. The first half
// compares them to find what changed and adjusts dependent boxes; only then are all five written
// to the class. Writing earlier would make the comparisons find no difference.
void EntityClassForm::synchPhysicsState() {
  if (RunState::editingLayer != 1 || !moves) return;
  const auto& cls = edit->entityClass;
  // Switching movement on ticks and shows gravity and picks the circle; switching it off clears
  // and hides gravity and picks the rectangle. Either way the shape chosen before is replaced.
  if (cls->get_moves() != moves->get_selected()) {
    const bool on = moves->get_selected();
    gravity->set_selected(on);
    gravity->set_visible(on);
    gravity->set_enabled(on);
    if (on)
      selectCircle();
    else
      selectRect();
  }
  // Collisions follow solid when it changes: ticking it turns them on, clearing it turns them off,
  // though the box then visible can turn them back on. Rotation is cleared both ways.
  if (cls->solid != solid->get_selected()) {
    collides->set_selected(solid->get_selected());
    physicsRot->set_selected(false);
  }
  cls->set_moves(moves->get_selected());
  cls->solid = solid->get_selected();
  cls->collides = collides->get_selected();
  cls->gravityEnabled = gravity->get_selected();
  cls->set_physicsRotEnabled(physicsRot->get_selected());

  density->set_enabled(cls->get_moves());
  dirLabel->set_enabled(cls->get_moves());
  dir->set_enabled(cls->get_moves());
  restitution->set_enabled(cls->solid);
  friction->set_enabled(cls->solid);
  for (const auto* button : {&circleBtn, &rectBtn, &capsuleBtn, &polyBtn}) (*button)->set_enabled(cls->collides);
  collides->set_visible(!solid->get_selected());
  physicsRot->set_visible(solid->get_selected());

  edit->entityClassDirty = true;
  edit->physicsDirty = true;
  if (moves->get_selected()) Tutorial::get_instance()->editPhysics();
  rightRow2->invalidate();
}

void EntityClassForm::physicsUpdate() {
  edit->physicsDirty = true;
  const auto& cls = edit->entityClass;
  // All three sliders are read whichever one moved, undoing the factors from buildPhysics: density
  // 50 on the slider is stored as 1, and bounce 25 as 0.25.
  cls->restitution = restitution->get_value() / 100;
  cls->friction = friction->get_value() / 100;
  cls->density = density->get_value() / 50;
  changed();
}

void EntityClassForm::nameUpdate() {
  // The class's new name isn't written here: the field holds it and className() hands it out. Only
  // the placed object's name is stored at once, with its own dirty flag.
  host_.libraryChanged();
  if (edit->entity && entityName) {
    edit->entity->name = entityName->get_text();
    edit->entityDirty = true;
  }
  changed();
}

void EntityClassForm::selectCircle() { selectCollider(core::EntityClass::COLLIDER_CIRCLE, circleBtn); }
void EntityClassForm::selectRect() { selectCollider(core::EntityClass::COLLIDER_RECTANGLE, rectBtn); }
void EntityClassForm::selectCapsule() { selectCollider(core::EntityClass::COLLIDER_PLAYER, capsuleBtn); }
void EntityClassForm::selectPolygon() { selectCollider(core::EntityClass::COLLIDER_POLYGON, polyBtn); }

void EntityClassForm::selectCollider(const char* collider, const std::shared_ptr<IconButton>& button) {
  edit->entityClass->collider = std::string(collider);
  // The shape buttons are independent toggles, so the one-of-four rule is kept here: the chosen
  // one is pressed and the others released. On layers without physics widgets all four are null
  // and skipped.
  for (const auto* b : {&circleBtn, &rectBtn, &capsuleBtn, &polyBtn})
    if (*b) (*b)->set_selected(*b == button);
  edit->entityClass->updatePhysics();
  changed();
}

void EntityClassForm::parentPopulateCallback(const Dynamic::ListPtr& items) {
  items->push_back(Dynamic(std::string("None")));
  bool known = false;
  const auto classes = entity_form::layerClasses(RunState::editingLayer, known);
  if (!known) {
    TRACE("Error! unable to populate parent list");
    return;
  }
  // The same canInheritFrom test guards handleParentSelect, so a class that would close a loop is
  // neither offered nor accepted.
  for (const auto& other : classes)
    if (other && edit->entityClass->canInheritFrom(other)) items->push_back(Dynamic(other->get_name()));
}

}  // namespace ui
