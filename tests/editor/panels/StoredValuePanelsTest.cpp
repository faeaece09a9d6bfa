// The Save and Cloud panels on real blocks: the key waits for the commit, the kind is applied at once and
// drops the links that no longer fit, and undoing the edit brings kind, key and links back byte for byte.
#include <string>

#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/StoredValueProperties.hpp"
#include "logic/logic/CloudStorage.hpp"
#include "logic/logic/Storage.hpp"

namespace stored_value_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using logic::logic::CloudStorage;
using logic::logic::Storage;
using platform::Dynamic;

using StoredValuePanels = panel_fixture::PanelTest;


TEST_F(StoredValuePanels, AnotherKindDropsTheValueLinksAtOnceAndTheSameKindKeepsThem) {
  for (const char* path : {"logic.logic.Storage", "logic.logic.CloudStorage"}) {
    SCOPED_TRACE(path);
    const auto record = Dynamic::record({{"storageKey", "best"}, {"dataType", 4}});
    auto a = block(path, record), b = block(path, record, 200);
    const bool save = std::string(path) == "logic.logic.Storage";
    // Save: "save" in, "done" out; Cloud: "set" in (1), "set" out (0).
    const std::size_t in = save ? 0 : 1;
    ASSERT_TRUE(logic::Link::connect(a->outputs.at(0), b->inputs.at(in)));
    ASSERT_TRUE(logic::Link::connect(b->outputs.at(0), a->inputs.at(in)));
    const std::size_t linked = linkCount(a);
    const std::string before = graphText();
    open(a);
    const auto type = row<ComboBox>("type");
    EXPECT_EQ(type->get_labelButton()->get_label(), "Text List");
    choose(type, 3);  // the kind it has
    EXPECT_EQ(linkCount(a), linked);
    choose(type, 0);  // Number
    EXPECT_TRUE(trace.contains("update storage type:0"));
    EXPECT_EQ(linkCount(a), 0u) << "dropped before the pop-up closes";
    EXPECT_EQ(a->outputs.at(0)->dataType, 2);
    if (save) {
      EXPECT_EQ(a->name, "Save Number");
    }
    ok();
    ASSERT_FALSE(records().empty());
    const std::string after = graphText();
    expectUndoneByteForByte(before, after);
    cls->behaviors()->undo();
    EXPECT_EQ(linkCount(a), linked);
    cls->behaviors()->redo();
  }
}

TEST_F(StoredValuePanels, TheKeyWaitsForTheCommitAndAnEmptyKeyIsStored) {
  auto save = std::dynamic_pointer_cast<Storage>(block("logic.logic.Storage", Dynamic::record({{"storageKey", "best"}, {"dataType", 2}})));
  const std::string before = graphText();
  open(save);
  const auto name = row<InputText>("nameText");
  EXPECT_EQ(name->get_text(), "best");
  type(name, "");
  EXPECT_EQ(save->get_storageKey(), std::optional<std::string>("best")) << "not before the commit";
  ok();
  EXPECT_EQ(save->get_storageKey(), std::optional<std::string>(""));
  EXPECT_EQ(save->get_status(), std::optional<std::string>("key not set"));
  expectUndoneByteForByte(before, graphText());

  // A Cloud block never edited shows its default key; Delete leaves the typed key unwritten.
  auto cloud = std::dynamic_pointer_cast<CloudStorage>(block("logic.logic.CloudStorage"));
  auto props = open(cloud);
  EXPECT_EQ(row<InputText>("nameText")->get_text(), CloudStorage::DEFAULT_KEY);
  EXPECT_EQ(panel()->helpLink, std::optional<std::string>("Cloud"));
  type(row<InputText>("nameText"), "never");
  click(props->deleteBtn);
  EXPECT_EQ(cloud->get_storageKey(), CloudStorage::DEFAULT_KEY);
}

}  // namespace stored_value_panels_test
