/*
 * Builds the frame common to the settings panels: a column with the panel's own rows, then Help
 * and Note buttons and a hidden notes area. Setup happens in addChildren, where populate fills the
 * column before the header is added. The icons arrive later through the loader and are copied into
 * bitmaps the buttons already hold. Requests to resize, close or show the notes leave as events,
 * so the host decides what to do with them.
 */
#include "editor/panels/PropertyLayout.hpp"

#include <cmath>
#include <utility>

#include "base/events/EditNotesEvent.hpp"
#include "logic/Node.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

namespace {
// Saved notes can be any length: the notes area shows a bounded part of them (in code points).
constexpr std::size_t kPropertyLayoutNotesShown = 4000;
// Room the header and the host's margins take below the column.
constexpr std::int32_t kPropertyLayoutHeaderRoom = 45;
// The top byte is the alpha: at zero the icons start fully transparent and show nothing until
// their pixels are copied in.
constexpr std::uint32_t kPropertyLayoutClearWhite = 0x00FFFFFF;
}  // namespace

std::shared_ptr<PropertyLayout> PropertyLayout::create(const logic::NodePtr& node,
                                                       const std::optional<std::string>& helpLink) {
  return com::corvix::components::makeWidget<PropertyLayout>(nullptr, 0, 0, node, helpLink);
}

PropertyLayout::PropertyLayout(const logic::NodePtr& node_, const std::optional<std::string>& helpLink_)
    : Panel(100, 200, nullptr, false), node(node_), helpLinkArg_(helpLink_) {}

PropertyLayout::~PropertyLayout() = default;

void PropertyLayout::addChildren() {
  using com::corvix::components::HBox;
  using com::corvix::components::TextArea;
  using com::corvix::components::VBox;
  Panel::addChildren();
  vBox = VBox::create();
  vBox->set_spacing(10);
  addChild(vBox);

  // A derived panel adds its rows here, so the column must exist already, and the buttons created
  // afterwards land below those rows.
  populate();
  vBox->drawNow();
  // Measured before the buttons and the notes join the column, so only the rows count, and the
  // fixed room is added for the rest. A column 210.6 high gives 210 + 45 = 255.
  h = static_cast<std::int32_t>(std::trunc(vBox->get_height())) + kPropertyLayoutHeaderRoom;

  helpIcon = std::make_shared<platform::display::BitmapData>(ICON_SIZE, ICON_SIZE, true, kPropertyLayoutClearWhite);
  noteIcon = std::make_shared<platform::display::BitmapData>(ICON_SIZE, ICON_SIZE, true, kPropertyLayoutClearWhite);
  loader = std::make_shared<util::AssetLoader>();
  // A missing icon leaves its button blank: no alert about game art.
  loader->suppressError = true;
  loader->enqueue(std::string(HELP_ICON), std::string("help"), true);
  loader->enqueue(std::string(NOTE_ICON), std::string("note"), true);
  loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, platform::events::Listener::method(this, &PropertyLayout::writeIcons));

  auto header = HBox::create(vBox);
  header->set_spacing(30);
  const auto self = std::static_pointer_cast<PropertyLayout>(shared_from_this());
  // The panel holds the buttons and they hold their handlers; a shared pointer in the handler
  // would keep the panel alive through itself.
  const std::weak_ptr<PropertyLayout> weakSelf = self;
  const auto button = [&](const std::shared_ptr<platform::display::BitmapData>& icon, const char* label,
                          void (PropertyLayout::*handler)(platform::events::Event&)) {
    auto made = IconButton::create(
        header, icon, 0, 0, label,
        [weakSelf, handler](platform::events::Event& e) {
          if (const auto panel = weakSelf.lock()) (panel.get()->*handler)(e);
        },
        true, 12, ICON_SIZE, 80, 32);
    return made;
  };
  helpButton = button(helpIcon, "Help", &PropertyLayout::help);
  noteButton = button(noteIcon, "Note", &PropertyLayout::editNotes);
  noteButton->setIconSize(16, 16);
  helpButton->setIconSize(16, 16);

  notes = TextArea::create(vBox, 0, 0, DEFAULT_NOTE);
  notes->setSize(NOTES_W, NOTES_H);
  notes->set_visible(false);
  vBox->drawNow();
  // Last: the icons may already be in, and their handler draws into the buttons.
  loader->load();

  // Only a link given at creation replaces helpLink; without one, a link set earlier, for instance
  // in populate, stays.
  if (helpLinkArg_) helpLink = helpLinkArg_;
}

void PropertyLayout::writeIcons(platform::events::Event&) {
  const platform::geom::Rectangle corner{0, 0, ICON_SIZE, ICON_SIZE};
  for (const auto& [tag, icon, button] : {std::tuple{"help", helpIcon, helpButton}, std::tuple{"note", noteIcon, noteButton}}) {
    // The two icons are handled apart, so one that failed to load does not keep the other from
    // being drawn.
    if (!loader || !loader->hasBitmapData(tag) || !icon) continue;
    icon->copyPixels(loader->getBitmapData(tag), corner, {0, 0});
    if (button) button->setIconData(icon);
    if (button) button->setIconSize(16, 16);
  }
}

void PropertyLayout::help(platform::events::Event&) {
  if (!platform::app::PageBridge::available()) return;
  // Without a link the page still gets the call, with a null argument.
  platform::app::PageBridge::call("showSnippet", helpLink ? platform::Dynamic(*helpLink) : platform::Dynamic());
}

void PropertyLayout::editNotes(platform::events::Event&) { toggleNotes(); }

void PropertyLayout::showNotes(const std::optional<std::string>& text) {
  std::string shown = text && !text->empty() ? *text : std::string(DEFAULT_NOTE);
  // Exactly 4000 code points are shown whole; 4001 set notesCut and lose the last one. Counting
  // code points and not bytes keeps the cut from splitting a UTF-8 character.
  notesCut = platform::system::Utf8::length(shown) > kPropertyLayoutNotesShown;
  if (notesCut) shown = platform::system::Utf8::sub(shown, 0, kPropertyLayoutNotesShown);
  // Kept beside the widget, so the shown text, after any cut, is known even before addChildren has
  // made the notes area.
  notesShown = shown;
  if (notes) notes->set_text(shown);
}

void PropertyLayout::toggleNotes() {
  if (!notes) return;
  notes->set_visible(!notes->get_visible());
  // Read after the switch, so the label names what the next click does: "Close" while the notes
  // are open.
  if (noteButton) noteButton->set_label(notes->get_visible() ? "Close" : "Note");
  if (vBox) vBox->invalidate();
  // Sent on opening and on closing alike, so a listener has to check which of the two happened.
  dispatchEvent(std::make_shared<events::EditNotesEvent>());
}

void PropertyLayout::requestResize() { dispatchEvent(std::make_shared<platform::events::Event>(RESIZE)); }

void PropertyLayout::requestClose() { dispatchEvent(std::make_shared<platform::events::Event>(CLOSE)); }


}  // namespace ui::nodeproperties
