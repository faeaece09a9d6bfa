#pragma once
// The Mailbox block: fires when its entity receives a message of the name it listens for. Its entity class's
// mailbox list finds it by that name.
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
  Mailbox(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // A block of the class whose mailbox list is given, entered in that list under msg unless msg is none or
  // empty.
  static std::shared_ptr<Mailbox> create(const std::shared_ptr<util::MailboxList>& mailboxes,
                                         std::optional<std::string> msg, const EntityClassPtr& entityClass = nullptr);

  // Moves the block to the list of the new name (out of the old one first).
  void updateMessage(std::optional<std::string> newMsg);

  // The message name listened for.
  std::optional<std::string> msg;

 private:
  std::weak_ptr<util::MailboxList> mailboxes_;
};

}  // namespace logic::components
