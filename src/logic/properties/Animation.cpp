#include "logic/properties/Animation.hpp"

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

namespace {

REGISTER_NODE("logic.properties.Animation", Animation)

NodeSetup animationSetup() {
  return NodeSetup{.name = "Animation", .iconName = "film.png", .inputCount = 3, .outputCount = 2,
                   .inputNames = {"start", "stop", "go to"}, .outputNames = {"play", "done"},
                   .passIndices = {true, true}};
}

bool hasAnimations(const EntityClassPtr& cls) {
  const auto image = cls ? cls->get_image() : nullptr;
  return image && !image->get_animationNames().empty();
}

}  // namespace

Animation::Animation(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, animationSetup()) {
  set_active(true);
  serializable(record, {"animationName", "loop", "playAll", "priority", "lastFrameSticky"});
  if (entityClass) entityClass->makeDynamic();
  if (!animationName || animationName->empty()) selectDefaultAnimation();
  if (playAll) {
    TRACE("Found old Animation with playAll enabled. Upgrade...");
    if (priority > 1)
      TRACE("Already has an updated priority, ignore...");
    else
      priority = 1;
  }
  set_status(animationName);
}

const NodePropertyTable& Animation::properties() const {
  static const NodePropertyTable table = PropertyTable<Animation>(Node::baseProperties())
                                             .member("animationName", &Animation::animationName)
                                             .member("loop", &Animation::loop)
                                             .member("playAll", &Animation::playAll)
                                             .member("priority", &Animation::priority)
                                             .member("lastFrameSticky", &Animation::lastFrameSticky)
                                             .table();
  return table;
}

void Animation::selectDefaultAnimation() {
  const auto cls = get_entityClass();
  if (!hasAnimations(cls)) return;
  animationName = cls->get_image()->get_animationNames().front();
}

void Animation::validate() {
  if (hasAnimations(get_entityClass()))
    errorMessage.reset();
  else
    errorMessage = "No animations available, first create one in the sprite editor.";
}

bool Animation::select(assets::Image& image) const {
  return image.selectAnimation(animationName, priority, loop, callback, !lastFrameSticky);
}

std::function<void()> Animation::completionFor(const EntityPtr& entity, const SignalNum& num, const SignalStr& str,
                                               const SignalList& list) {
  return [block = weak_from_this(), weakEntity = std::weak_ptr<core::Entity>(entity), num, str, list] {
    const auto self = block.lock();
    const auto target = weakEntity.lock();
    if (!self || self->get_cleaned() || !target || target->get_cleaned()) {
      TRACE("animation done for a block or entity that is gone; nothing fires");
      return;
    }
    TRACE("callback fired" + self->toString());
    self->evaluateOutputs(target, 1, num, str, list);
  };
}

void Animation::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  const auto image = entity ? entity->get_image() : nullptr;
  if (!image) {
    TRACE("ERROR! attempting to animate missing image on entity:" + (entity ? entity->toString() : std::string("null")));
    return;
  }
  if (!animationName || animationName->empty()) {
    TRACE("WARNING! cannot animate - no animation selected");
    errorMessage = "No animation selected";
    return;
  }
  const auto current = image->currentAnimation;
  const bool ours = current && current->get_name() == *animationName;
  // A "start" never restarts an animation that is playing.
  if (index == 0 && ours && current->running) return;
  Node::evaluate(entity, index, num, str, list);
  if (outputs.size() > 1 && !outputs[1]->links.empty()) {
    TRACE("new callback created:" + toString());
    callback = completionFor(entity, num, str, list);
  }
  switch (index) {
    case 0:
      if (select(*image) && image->currentAnimation) image->currentAnimation->running = true;
      evaluateOutputs(entity, 0, num, str, list);
      break;
    case 1:
      if (!ours) {
        endProfile();
        break;
      }
      current->reset();
      image->revert();
      evaluateOutputs(entity, 1, num, str, list);
      break;
    default:
      select(*image);
      if (image->currentAnimation)
        image->currentAnimation->goTo(intOf(num));
      else
        TRACE("ERROR: unable to select animation :(");
      endProfile();
      break;
  }
}

}  // namespace logic::properties
