#pragma once
// The Message block: hands its message name and the incoming number to recipients chosen by its route, each
// of which runs its Mailbox blocks for that name before the next is served. No output.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logic/Node.hpp"
#include "logic/components/MessageRoute.hpp"

namespace logic::components {

class Message : public Node {
 public:
  Message(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void syncState() override;
  // Reads the record itself: a record starts as SendToSelected, then "route", then the legacy flags, the
  // later winning. The key list is not used.
  void serializable(const platform::Dynamic& record, const std::vector<std::string>& keys) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  platform::Dynamic data(platform::Dynamic record = {}) override;
  const NodePropertyTable& properties() const override;

  std::optional<std::string> msg = std::string("Hello");
  std::int32_t targetEntityId = 0;
  std::int32_t targetClassId = 0;
  MessageRoute route = MessageRoute::SendToSelf;
  bool sendToEntity = false;
  // Buffer the registry fills for a class delivery. It is emptied before the recipients are served, so a
  // delivery nested through this block cannot overwrite them, and it keeps no entity alive between signals.
  std::vector<EntityPtr> entityList;

 private:
  std::string get_routeName() const { return messageRouteName(route); }
  // Sets the route from a saved name; "S" is an old name of SendToSelected; an unknown name is traced and the
  // route stays.
  void setRouteByName(const platform::Dynamic& name);
  void sendTo(const EntityPtr& recipient, const SignalNum& num, const EntityPtr& sender) const;
  void sendToAll(const std::vector<EntityPtr>& recipients, const SignalNum& num, const EntityPtr& sender) const;
  // The entity a collision or ray cast left behind: traced, then served; its absence is traced.
  void sendToRemembered(const EntityPtr& recipient, const char* how, const char* what, const SignalNum& num,
                        const EntityPtr& sender) const;
  void sendToSelected(const SignalNum& num, const EntityPtr& sender);
};

}  // namespace logic::components
