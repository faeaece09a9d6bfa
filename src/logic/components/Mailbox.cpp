/*
 * Keeps a block entered in a mailbox list under the message name it listens for, and forwards a
 * received message to its output. Construction only reads the name, since entering the list needs
 * a shared owner; create() completes that step. Later renames go through updateMessage, which
 * keeps list, name and status text in step.
 */
#include "logic/components/Mailbox.hpp"

#include "core/EntityClass.hpp"
#include "util/MailboxList.hpp"

namespace logic::components {

namespace {

bool mailboxListensFor(const std::optional<std::string>& msg) { return msg && !msg->empty(); }

NodeSetup mailboxSetup() {
  return NodeSetup{.name = "Mailbox", .iconName = "mailbox.png", .inputCount = 0, .outputCount = 1,
                   .outputNames = {"out"}};
}

REGISTER_NODE("logic.components.Mailbox", Mailbox)

}  // namespace

Mailbox::Mailbox(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, mailboxSetup()) {
  // Held weakly: the block does not keep the list alive, and updateMessage must cope with its
  // absence.
  if (entityClass) mailboxes_ = entityClass->mailboxes;
  serializable(record, {"msg"});
  set_status(msg);
}

std::shared_ptr<Mailbox> Mailbox::create(const EntityClassPtr& entityClass, const platform::Dynamic& record) {
  auto box = std::make_shared<Mailbox>(entityClass, record);
  // Without a class there is no list to join, so the block stays unlisted.
  if (entityClass) box->updateMessage(box->msg);
  return box;
}

std::shared_ptr<Mailbox> Mailbox::create(const std::shared_ptr<util::MailboxList>& mailboxes,
                                         std::optional<std::string> msg, const EntityClassPtr& entityClass) {
  auto box = std::make_shared<Mailbox>(entityClass, platform::Dynamic());
  // Replaces the list taken from entityClass, which may be null here, so later renames use the
  // list that was given.
  box->mailboxes_ = mailboxes;
  box->msg = std::move(msg);
  box->join(mailboxes);
  box->set_status(box->msg);
  return box;
}

void Mailbox::join(const std::shared_ptr<util::MailboxList>& mailboxes) {
  if (mailboxes && mailboxListensFor(msg))
    mailboxes->addMailboxForMessage(*msg, std::static_pointer_cast<Mailbox>(shared_from_this()));
}

void Mailbox::updateMessage(std::optional<std::string> newMsg) {
  // If the list is gone, the name and status still change and nothing is joined.
  auto mailboxes = mailboxes_.lock();
  // Must precede the assignment, while the block still carries its old name. Going from "Hello" to
  // an empty name leaves the list and joins none.
  if (mailboxes) mailboxes->removeMailbox(std::static_pointer_cast<Mailbox>(shared_from_this()));
  msg = std::move(newMsg);
  join(mailboxes);
  set_status(msg);
}

void Mailbox::syncState() { updateMessage(msg); }

void Mailbox::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  evaluateOutputs(entity, index, num, str, list);
}

const NodePropertyTable& Mailbox::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Mailbox>(Node::baseProperties()).member("msg", &Mailbox::msg).table();
  return table;
}

}  // namespace logic::components
