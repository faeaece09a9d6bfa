#include "widgets/ToolTip.hpp"

#include <algorithm>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/system/Resets.hpp"
#include "platform/text/TextField.hpp"
#include "platform/text/TextFormat.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

namespace {

struct Tip {
  std::shared_ptr<platform::display::Sprite> sprite;
  std::shared_ptr<platform::text::TextField> field;
};

Tip& tipSlot() {
  static Tip tip;
  return tip;
}

// One object's tip; its listeners go with the record.
struct TipRecord {
  std::weak_ptr<platform::display::DisplayObject> target;
  std::string message;
  std::string help;
  bool keep = false;
  platform::events::Subscriptions subs;
};

std::vector<std::unique_ptr<TipRecord>>& tipRecords() {
  // Never destroyed: a widget dropped at exit may still look its tip up.
  static auto& records = *new std::vector<std::unique_ptr<TipRecord>>();
  return records;
}

const TipRecord* tipRecordOf(const platform::display::DisplayObject& target) {
  for (const auto& record : tipRecords())
    if (record->target.lock().get() == &target) return record.get();
  return nullptr;
}

// A fresh sprite next time: the old one may still sit in a dead overlay.
const platform::system::ResetRegistration resetOfToolTip{"ui::ToolTip", [] {
                                                           tipRecords().clear();
                                                           tipSlot() = Tip{};
                                                         }};

constexpr double kOffset = 12;  // from the pointer, so the tip never sits under it

}  // namespace

const std::shared_ptr<platform::display::Sprite>& ToolTip::get_tip() {
  auto& tip = tipSlot();
  if (!tip.sprite) {
    tip.sprite = std::make_shared<platform::display::Sprite>();
    tip.sprite->set_name("tooltip");
    tip.sprite->set_mouseEnabled(false);
    tip.sprite->set_mouseChildren(false);
    tip.sprite->set_visible(false);
    tip.field = std::make_shared<platform::text::TextField>();
    tip.field->set_selectable(false);
    tip.field->set_autoSize(platform::text::TextFieldAutoSize::LEFT);
    tip.field->set_background(true);
    tip.field->set_backgroundColor(static_cast<std::uint32_t>(com::corvix::components::Style::TOOLTIP_BG) & 0xFFFFFF);
    // The theme's label colour reads on the theme's tip background.
    tip.field->set_defaultTextFormat(platform::text::TextFormat(
        std::nullopt, com::corvix::components::Style::fontSize,
        static_cast<std::uint32_t>(com::corvix::components::Style::LABEL_TEXT) & 0xFFFFFF));
    tip.sprite->addChild(tip.field);
  }
  return tip.sprite;
}

const std::shared_ptr<platform::text::TextField>& ToolTip::get_field() {
  get_tip();
  return tipSlot().field;
}

void ToolTip::addTip(const std::shared_ptr<platform::display::DisplayObject>& target, const std::string& message,
                     const std::string&, bool keep, const std::string& help) {
  if (!target) return;
  using platform::events::Event;
  using platform::events::Listener;
  using platform::events::MouseEvent;
  auto& records = tipRecords();
  // Gone targets and an earlier tip of this target leave the list.
  std::erase_if(records, [&](const auto& record) {
    const auto held = record->target.lock();
    return !held || held == target;
  });
  auto record = std::make_unique<TipRecord>();
  record->target = target;
  record->message = message;
  record->help = help;
  record->keep = keep;
  record->subs.add(*target, MouseEvent::ROLL_OVER, Listener([message](Event& event) {
                     const auto& tip = get_tip();
                     get_field()->set_text(message);
                     if (auto* mouse = dynamic_cast<MouseEvent*>(&event)) {
                       tip->set_x(mouse->get_stageX() + kOffset);
                       tip->set_y(mouse->get_stageY() + kOffset);
                     }
                     // Windows opened after the tip was placed would cover it.
                     if (const auto parent = tip->get_parent())
                       parent->setChildIndex(tip, parent->get_numChildren() - 1);
                     tip->set_visible(true);
                   }));
  record->subs.add(*target, MouseEvent::ROLL_OUT, Listener([](Event&) { get_tip()->set_visible(false); }));
  records.push_back(std::move(record));
}

void ToolTip::clearTips() {
  std::erase_if(tipRecords(), [](const auto& record) { return !record->keep || record->target.expired(); });
  if (const auto& tip = tipSlot().sprite) tip->set_visible(false);
}

const std::string* ToolTip::messageOf(const platform::display::DisplayObject& target) {
  const auto* record = tipRecordOf(target);
  return record ? &record->message : nullptr;
}

const std::string* ToolTip::helpOf(const platform::display::DisplayObject& target) {
  const auto* record = tipRecordOf(target);
  return record ? &record->help : nullptr;
}

}  // namespace ui
