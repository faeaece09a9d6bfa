/*
 * Groups mailboxes under the message name they are registered with. Removal searches under the
 * mailbox's current name, so take a mailbox out before its name changes, or it stays in the old
 * list.
 */
#include "util/MailboxList.hpp"

#include <algorithm>

#include "logic/components/Mailbox.hpp"
#include "platform/system/Trace.hpp"

namespace util {

void MailboxList::addMailboxForMessage(const std::string& msg, const MailboxPtr& mailbox) {
  TRACE("register mailbox for message:" + msg);
  boxMap[msg].push_back(mailbox);
}

void MailboxList::removeMailbox(const MailboxPtr& mailbox) {
  // A mailbox without a name gives no key to search by.
  if (!mailbox || !mailbox->msg) return;
  auto it = boxMap.find(*mailbox->msg);
  if (it == boxMap.end()) return;
  auto& list = it->second;
  auto found = std::find(list.begin(), list.end(), mailbox);
  if (found != list.end()) list.erase(found);
}

void MailboxList::dump() const {
  TRACE("-----[MailboxList]------");
  for (const auto& [msg, list] : boxMap) TRACE(" message:" + msg + " => " + std::to_string(list.size()));
}

}  // namespace util
