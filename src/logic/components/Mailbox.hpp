#pragma once
// The Mailbox block: fires "out" when its entity receives a message of the name it listens for. Its entity
// class's mailbox list finds it by that name; messages sent to entities of inheriting classes reach it too.
#include <memory>
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace util {
class MailboxList;
}

namespace logic::components {

class Mailbox : public Node {
 public:
  // Reads "msg" from the record. Build through create() (or the class registry): the block must be shared
  // before its class's list can hold it.
  Mailbox(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  // A block from its record, entered in its class's list.
  static std::shared_ptr<Mailbox> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // A block of the class whose mailbox list is given, entered in that list under msg unless msg is none or
  // empty.
  static std::shared_ptr<Mailbox> create(const std::shared_ptr<util::MailboxList>& mailboxes,
                                         std::optional<std::string> msg, const EntityClassPtr& entityClass = nullptr);

  // The one way to rename a listed block: it leaves the list of its old name, then joins the new one's (at
  // its end) unless the new name is none or empty.
  void updateMessage(std::optional<std::string> newMsg);

  // Re-enters the block under its current name, so it moves to the end of that name's list.
  void syncState() override;
  // Fires "out" with what the message carried.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  // The message name listened for; also the status text.
  std::optional<std::string> msg = std::string("Hello");

 private:
  // Enters the block in the list under msg (when msg names something).
  void join(const std::shared_ptr<util::MailboxList>& mailboxes);

  std::weak_ptr<util::MailboxList> mailboxes_;
};

}  // namespace logic::components
