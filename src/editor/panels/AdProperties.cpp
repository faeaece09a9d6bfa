/*
 * Builds the forms behind the ad settings and the leaderboard id. The ad rows go through accessors
 * that ignore the block they are handed and use the class-wide settings of Ad, so a panel opened
 * on one Ad block shows and changes what the others use. Each form() builds its table once and
 * create() hands it to the new panel. Typed values wait in the controls until the commit, after
 * which the Ad panel fills in a banner position if none was chosen.
 */
#include "editor/panels/AdProperties.hpp"

#include <array>
#include <optional>
#include <string>

#include "game/World.hpp"
#include "logic/components/Ad.hpp"
#include "logic/components/GameCenter.hpp"
#include "model/User.hpp"
#include "platform/system/Trace.hpp"

namespace ui::nodeproperties {

using logic::components::Ad;

namespace ad_properties {

using Getter = std::string (*)();
using Setter = std::string (*)(const std::string&);

// The six ids in the panel's order: caption, field, and the class-wide setting.
struct Id {
  const char* caption;
  const char* field;
  Getter get;
  Setter set;
};
// The field strings are the row names within the form, so they must stay distinct from each other
// and from "position" and "testMode".
const std::array<Id, 6> kIds = {{
    {"iOS App ID:", "appIdIos", &Ad::get_appIdIos, &Ad::set_appIdIos},
    {"iOS Banner ID:", "bannerIdIos", &Ad::get_bannerIdIos, &Ad::set_bannerIdIos},
    {"iOS Interstitial ID:", "interstitialIdIos", &Ad::get_interstitialIdIos, &Ad::set_interstitialIdIos},
    {"Android App ID:", "appIdAndroid", &Ad::get_appIdAndroid, &Ad::set_appIdAndroid},
    {"Android Banner ID:", "bannerIdAndroid", &Ad::get_bannerIdAndroid, &Ad::set_bannerIdAndroid},
    {"Android Interstitial ID:", "interstitialIdAndroid", &Ad::get_interstitialIdAndroid, &Ad::set_interstitialIdAndroid},
}};

const std::array<std::string, 2> kPositions = {AdProperties::TOP, AdProperties::BOTTOM};

forms::Table adTable() {
  forms::Form<Ad> form("Ad");
  for (const auto& id : kIds) {
    // The lambdas copy the two function pointers out of id, so the finished table keeps no
    // reference to the loop variable.
    form.caption(id.caption)
        .text(id.field, AdProperties::FIELD_W, AdProperties::FIELD_H, forms::Write::atCommit)
        .accessors([get = id.get](const Ad&) { return get(); },
                   [set = id.set](Ad&, const std::string& v) { set(v); });
  }
  // AdProperties::commit() finds this row again by the name "position", so the two must change
  // together. An unset position travels as an empty optional.
  form.choice("position", 0, 0, "Banner Position", forms::named(kPositions))
      .accessors([](const Ad&) { return Ad::get_gravityMode(); },
                 [](Ad&, const std::optional<std::string>& v) { Ad::set_gravityMode(v); })
      .write(forms::Write::atCommit)
      .check("testMode", "test mode")
      .accessors([](const Ad&) { return Ad::get_testMode(); }, [](Ad&, bool v) { Ad::set_testMode(v); })
      .write(forms::Write::atCommit);
  return form.table();
}

}  // namespace ad_properties

const forms::Table& AdProperties::form() {
  // Built on the first call and kept for the life of the program; panels share this one table.
  static const forms::Table table = ad_properties::adTable();
  return table;
}

std::shared_ptr<PropertyLayout> AdProperties::create(const logic::NodePtr& node) {
  const auto& world = game::World::_instance;
  // Without a world there is no author to compare with, so the base panel is shown then too: user
  // 7 on a world of author 9 gets the base panel. A null node skips the test and goes on to
  // make().
  if (node && (!world || model::User::id != world->authorId)) {
    TRACE("the ad settings are the game's author's: " + node->toString() + " shows the base panel");
    return PropertyLayout::create(node, node->helpLinkOverride.empty() ? std::nullopt
                                                                       : std::optional<std::string>(node->helpLinkOverride));
  }
  return make<AdProperties>(node, form());
}

void AdProperties::commit() {
  FormPanel::commit();
  const auto block = node.lock();
  // The gravity mode belongs to the class, not the block, so without this test a panel whose block
  // is gone would still change it for the whole game.
  if (!block || block->get_cleaned()) return;
  // Runs after the base commit, so the mode compared is the one just written. An unset mode
  // differs from BOTTOM and is replaced; one already at BOTTOM is left alone.
  for (const auto& row : rowStates())
    if (row.field == "position" && row.value == "none" && Ad::get_gravityMode() != std::optional<std::string>(BOTTOM)) {
      TRACE("no banner position chosen: " + std::string(BOTTOM));
      Ad::set_gravityMode(std::string(BOTTOM));
    }
}

const forms::Table& GameCenterProperties::form() {
  using logic::components::GameCenter;
  // Bound to a data member, so unlike the ad rows this value belongs to the one block.
  static const forms::Table table = forms::Form<GameCenter>("GameCenter")
                                        .caption("Leaderboard ID")
                                        .text("leaderboardID", 180, 32, forms::Write::atCommit)
                                        .member(&GameCenter::leaderboardID)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> GameCenterProperties::create(const logic::NodePtr& node) {
  return make<GameCenterProperties>(node, form());
}

}  // namespace ui::nodeproperties
