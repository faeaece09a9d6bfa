#pragma once
// The Animation block: starts, stops or holds a frame of one named animation of its entity's image, and says
// on "done" when that animation has ended or was stopped. The playback itself lives in each entity's image.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace assets {
class Image;
}

namespace logic::properties {

class Animation : public Node {
 public:
  Animation(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // The class image's first animation, when it has one.
  void selectDefaultAnimation();
  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  std::optional<std::string> animationName;
  bool loop = false;
  bool playAll = false;  // older blocks only; read by the upgrade
  std::int32_t priority = 0;
  bool lastFrameSticky = false;
  // The completion action handed to the image by the last "start" or "go to" while "done" had links.
  std::function<void()> callback;

 private:
  bool select(assets::Image& image) const;
  // Fires "done" for the entity when the action runs. The image that keeps the action belongs to the entity,
  // so the entity (and the block) are held weakly: a strong hold would keep both alive for good.
  std::function<void()> completionFor(const EntityPtr& entity, const SignalNum& num, const SignalStr& str,
                                      const SignalList& list);
};

}  // namespace logic::properties
