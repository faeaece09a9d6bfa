#include "logic/components/Mailbox.hpp"

#include "util/MailboxList.hpp"

namespace logic::components {

namespace {
bool listensFor(const std::optional<std::string>& msg) { return msg && !msg->empty(); }

NodeSetup mailboxSetup() {
  NodeSetup setup;
  setup.name = "Mailbox";
  setup.iconName = "mailbox.png";
  setup.inputCount = 0;
  setup.outputCount = 1;
  setup.outputNames = {"out"};
  return setup;
}
}  // namespace

Mailbox::Mailbox(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, mailboxSetup()) {}

std::shared_ptr<Mailbox> Mailbox::create(const std::shared_ptr<util::MailboxList>& mailboxes,
                                         std::optional<std::string> msg, const EntityClassPtr& entityClass) {
  auto box = std::make_shared<Mailbox>(entityClass, platform::Dynamic());
  box->mailboxes_ = mailboxes;
  box->msg = std::move(msg);
  if (mailboxes && listensFor(box->msg)) mailboxes->addMailboxForMessage(*box->msg, box);
  return box;
}

void Mailbox::updateMessage(std::optional<std::string> newMsg) {
  auto mailboxes = mailboxes_.lock();
  auto self = std::static_pointer_cast<Mailbox>(shared_from_this());
  if (mailboxes) mailboxes->removeMailbox(self);
  msg = std::move(newMsg);
  if (mailboxes && listensFor(msg)) mailboxes->addMailboxForMessage(*msg, self);
}

}  // namespace logic::components
