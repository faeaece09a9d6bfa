#pragma once
// The panels of the messaging blocks. Message: the name (written at once, shown as the block's status), the
// route as eight radio buttons (written at the commit), and for "Choose objects to send to" a class and an
// object of the current level, whose pickers are disabled and cleared, with the block's targets, under any
// other route. Mailbox: the name it listens for, shown as status while typed and registered at the commit.
#include <memory>
#include <optional>
#include <string>

#include "editor/forms/FormPanel.hpp"

namespace com::corvix::components {
class ComboBox;
}

namespace ui::nodeproperties {

class MessageProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 200;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  // After the name or a route changed: the pickers follow "Choose objects to send to"; without it the
  // block's targets go at once.
  void update();
  void commit() override;

  std::shared_ptr<com::corvix::components::ComboBox> entityClassPicker;
  std::shared_ptr<com::corvix::components::ComboBox> entityPicker;

 private:
  bool choosing() const;
  // What the pickers showed when the panel opened: the targets are written only when they or the route changed.
  std::optional<std::string> openedClass_, openedEntity_;
  bool routeClicked_ = false;
};

class MailboxProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
};

}  // namespace ui::nodeproperties
