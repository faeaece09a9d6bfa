#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace logic::components {
class Mailbox;
}

namespace util {

// The Mailbox blocks of one entity class by the message name they listen for.
class MailboxList {
 public:
  using MailboxPtr = std::shared_ptr<logic::components::Mailbox>;

  // Appends the mailbox to the name's list (traced); no duplicate check.
  void addMailboxForMessage(const std::string& msg, const MailboxPtr& mailbox);
  // Whether the name has a list, even an emptied one.
  bool has(const std::string& msg) const { return boxMap.count(msg) > 0; }
  // Removes the first occurrence of the mailbox from the list of its current name; the list stays.
  void removeMailbox(const MailboxPtr& mailbox);
  void dump() const;

  // Read directly by message delivery; lists keep the order mailboxes were added in.
  std::map<std::string, std::vector<MailboxPtr>> boxMap;
};

}  // namespace util
