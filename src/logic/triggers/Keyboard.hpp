#pragma once
// The Keyboard trigger: fires "down" when its key is pressed and "up" when it is released, for every entity of
// its class. The key router records the events on the block; the block plays them in each entity's think.
// On a player-pawn class it also plays the keys of the peer owning a remote player entity.
#include <cstdint>
#include <memory>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace events {
class DespawnEvent;
}

namespace logic::triggers {

class Keyboard : public Node {
 public:
  static constexpr std::int32_t KEYCODE_ANY = -1;

  static constexpr bool resetOnToggleMode = true;
  // Built through create() (or the class registry, "logic.triggers.Keyboard"): only a shared block can enter
  // the router, so create() registers it once it is made.
  Keyboard(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  static std::shared_ptr<Keyboard> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_keyCode() const { return _keyCode; }
  // Moves the block to the router's entry of the new code; any key (-1) makes the outputs text.
  std::int32_t set_keyCode(std::int32_t code);

  // The router's record of one key event (signed code: negative on release).
  void setKeyDown(std::int32_t keyCode, std::int32_t charCode, bool local, bool remote);
  void clearKeyStates();
  bool get_active() const override { return _active || remoteActive; }
  bool get_localActive() const { return _active; }  // a key event of this machine waits to be played

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void despawnHandler(events::DespawnEvent& event);
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool toEditor) override;
  void resetEntity(const EntityPtr& entity) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void dumpStates() const;
  const NodePropertyTable& properties() const override;

  // The text a character code sends: one character, or empty for 0 and for codes that are no character.
  static std::string charText(std::int32_t charCode);

  // A held key of one entity: the event it fired for and the logic frames since it last fired.
  struct KeyState {
    std::int32_t code = 0;
    std::int32_t ticks = 0;
  };

  std::int32_t _keyDown = 0;
  std::int32_t charCodeDown = 0;
  bool repeats = false;
  std::int32_t delay = 0;
  bool remoteActive = false;
  // Per entity that has fired "down" and not yet "up".
  EntityStates<KeyState> states;
  bool networkEnabled = false;

 private:
  void enterRouter();
  bool anyKey() const { return _keyCode == KEYCODE_ANY; }
  void fire(const EntityPtr& entity, std::int32_t output, const SignalNum& num, const SignalStr& str,
            const SignalList& list);
  void dropState(const EntityPtr& entity);

  std::int32_t _keyCode = 0;
  bool inRouter_ = false;
};

}  // namespace logic::triggers
