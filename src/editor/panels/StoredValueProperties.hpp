#pragma once
// The twin panels of the blocks that keep a value under a key beyond the running level: Save (the local
// store) and Cloud (the cloud-variables service). The key is written at commit, the kind at once.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class StorageProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class CloudStorageProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
