/*
 * Builds the controls of the editor's right-hand column and joins them to the canvas, the window
 * and the palette service. The column is made empty; populate later fills it once, listens to the
 * canvas and sends the palette request as its last step. The reply fills the chooser, and each
 * choice there is looked up by name and handed to the cells as a list of colours. Button handlers
 * reach the column or the window through weak pointers, so a late click finds nothing instead of a
 * dead object. The last choice sits in a static, which carries it from one column to the next.
 */
#include "editor/sprite/RightPanel.hpp"

#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "base/events/SpriteEditorEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/PalettePanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::HBox;
using com::corvix::components::Style;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

platform::Dynamic RightPanel::paletteSetting;

namespace {
// The static outlives each column, so the registered function is what puts it back to null, the
// value paletteLoaded takes as no choice made.
const platform::system::ResetRegistration resetOfRightPanel{"ui::imageeditor::v2::RightPanel",
                                                             [] { RightPanel::paletteSetting = Dynamic(); }};

constexpr double kColumnRowGap = 10;

// One of the column's icon buttons, as its table row gives it.
struct ColumnButton {
  const char* icon;
  const char* label;
  // A row sets exactly one of the two pointers. buildButtons tests this one and otherwise binds
  // windowHandler unchecked, so a row with neither would call through a null member pointer.
  void (RightPanel::*handler)(Event&);       // the column's own, or
  void (SpriteEdit::*windowHandler)(Event*);  // the window's
  std::int32_t inset;
  std::int32_t width;
  // Names the member that receives the finished button, which lets one loop fill cutBtn, undoBtn
  // and the others.
  std::shared_ptr<IconButton> RightPanel::*field;
  const char* tip;
};

constexpr std::int32_t kColumnIconSize = 16;
const ColumnButton kUndoButtons[] = {
    {"undo", "undo", nullptr, &SpriteEdit::undo, 4, 65, &RightPanel::undoBtn, nullptr},
    {"redo", "redo", nullptr, &SpriteEdit::redo, 4, 65, &RightPanel::redoBtn, nullptr},
};
const ColumnButton kClipboardButtons[] = {
    {"cut", "", &RightPanel::onCut, nullptr, 10, SpriteTools::BTN_SIZE, &RightPanel::cutBtn, "cut selection"},
    {"copy", "", &RightPanel::onCopy, nullptr, 10, SpriteTools::BTN_SIZE, &RightPanel::copyBtn, "copy selection"},
    {"paste", "", &RightPanel::onPaste, nullptr, 12, SpriteTools::BTN_SIZE, &RightPanel::pasteBtn, "paste selection"},
};

// The loader's picture of a tag; none when it lacks it (its stand-in for a missing tag is a red square).
IconButton::Picture columnIcon(const std::shared_ptr<util::AssetLoader>& loader, const std::string& tag) {
  // A missing loader and an unknown tag end the same way: the button is still made, with no
  // picture.
  auto icon = loader ? loader->findBitmapData(tag) : nullptr;
  if (!icon) {
    TRACE("right column: no icon \"" + tag + "\"");
    return std::monostate{};
  }
  return icon;
}
}  // namespace

// The column becomes a sibling of the window, not its child, and holds it weakly so that neither
// keeps the other alive. No control exists until populate is called, so the members for them are
// null until then.
std::shared_ptr<RightPanel> RightPanel::create(const std::shared_ptr<SpriteEdit>& editor_, ColorSelect colorSelect_) {
  const auto parent = editor_ ? editor_->get_parent() : nullptr;
  auto column = com::corvix::components::makeWidget<RightPanel>(parent, RunState::WIDTH - WIDTH, 20,
                                                                RunState::HEIGHT - 20);
  column->colorSelect = std::move(colorSelect_);
  column->editor = editor_;
  return column;
}

RightPanel::RightPanel(std::int32_t height) : Panel(WIDTH, height, Style::darkSlices, true) {}

// Needs a shared_ptr that already owns the column, so it can't be called from the constructor.
std::shared_ptr<RightPanel> RightPanel::self() { return std::static_pointer_cast<RightPanel>(shared_from_this()); }

void RightPanel::populate(const std::shared_ptr<util::AssetLoader>& loader) {
  // Built once: a second populate keeps the controls (and the toggle's state) it already has.
  if (browseBtn) return;
  const auto me = self();
  if (content) removeChild(content);
  addChildren();
  if (slicedRect) slicedRect->makeSquare();

  palettePicker = com::corvix::components::ComboBox::create(me, 10, 10, "Choose Palette", nullptr, 132, 32);
  // The listener holds a bare pointer to the column; cleanup cancels the subscription so that no
  // choice arrives afterwards.
  pickerSub_ = palettePicker->subscribe(Event::SELECT, Listener([this](Event& e) { onSelectPalette(&e); }));

  // Only prepared here. The answer handlers use the chooser and the cells, so sending waits until
  // the end of populate.
  paletteClient = edits::paletteRequest(
      edits::whileAlive(me, [](RightPanel& column, server::RESTClientEvent& e) { column.paletteLoaded(e); }),
      edits::whileAlive(me, [](RightPanel& column, server::RESTClientEvent& e) { column.paletteFailed(e); }));

  // The panel takes half the column's height, cut to a whole number: a column 555 high gives 277.
  // The callback holds the column weakly, since the column owns the panel and a strong pointer
  // back would form a cycle.
  palettePanel = PalettePanel::create(me, 10, 52, static_cast<std::int32_t>(get_height() / 2),
                                      [weak = std::weak_ptr<RightPanel>(me)](std::uint32_t color) {
                                        if (const auto column = weak.lock()) column->pickColor(color);
                                      });

  // Makes both rows, so it has to come before they are positioned below.
  buildButtons(loader);

  auto browseBox = com::corvix::components::VBox::create(content);
  browseBox->set_x(8);
  browseBtn = CustomButton::create(browseBox, 0, 0, "Browse", Listener::method(this, &RightPanel::onBrowse), 134, 30,
                                   Style::darkSlices);
  browseBtn->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  browseBtn->set_toggle(true);

  // The rows are stacked upwards from the bottom edge, so undoRow must be placed first. In a
  // column 500 high with rows of 30, undoRow lands at 500 - 40 = 460 and clipboardRow at 460 - 40
  // = 420.
  undoRow->set_y(get_height() - (undoRow->get_height() + kColumnRowGap));
  clipboardRow->set_y(undoRow->get_y() - (clipboardRow->get_height() + kColumnRowGap));

  if (const auto window = editor.lock(); window && window->editableBitmap) {
    auto& canvas = *window->editableBitmap;
    canvasSubs_.add(canvas, events::SpriteEditorEvent::SELECT, Listener::method(this, &RightPanel::onSelect));
    canvasSubs_.add(canvas, events::SpriteEditorEvent::DESELECT, Listener::method(this, &RightPanel::onDeselect));
    canvasSubs_.add(canvas, events::SpriteEditorEvent::CLIPBOARD, Listener::method(this, &RightPanel::onClipboard));
  }

  // Sent last: a packaged answer comes back inside the send, and its cells need the panel built. Held, as the
  // reply lets the column's reference go.
  const auto request = paletteClient;
  edits::askPalettes(*request);
}

void RightPanel::buildButtons(const std::shared_ptr<util::AssetLoader>& loader) {
  const std::weak_ptr<RightPanel> weak = self();
  const std::weak_ptr<SpriteEdit> window = editor;
  const auto build = [&](const std::shared_ptr<HBox>& row, const ColumnButton& entry) {
    IconButton::Handler handler;
    if (entry.handler) {
      // The member pointer is copied into the handler, while the object is looked up afresh at
      // each click.
      handler = [weak, fn = entry.handler](Event& e) {
        if (const auto column = weak.lock()) ((*column).*fn)(e);
      };
    } else {
      handler = [window, fn = entry.windowHandler](Event& e) {
        if (const auto held = window.lock()) ((*held).*fn)(&e);
      };
    }
    auto button = IconButton::create(row, columnIcon(loader, entry.icon), 0, 0, entry.label, handler, true,
                                     entry.inset, IconButton::kDefaultPlaceholder, entry.width,
                                     SpriteTools::BTN_SIZE);
    button->setIconSize(kColumnIconSize, kColumnIconSize);
    if (entry.tip) ToolTip::addTip(button, entry.tip, TipPos::Left);
    this->*entry.field = button;
  };
  undoRow = HBox::create(content, 8, 0);
  for (const auto& entry : kUndoButtons) build(undoRow, entry);
  clipboardRow = HBox::create(content, 8, 0);
  clipboardRow->set_spacing(7);
  for (const auto& entry : kClipboardButtons) build(clipboardRow, entry);

  // No selection has been reported yet, so cut and copy start disabled. Paste follows the static
  // clipboard instead, so something copied in an earlier window can be pasted in this one.
  cutBtn->set_enabled(false);
  copyBtn->set_enabled(false);
  enablePaste();
  // Buttons whose tag had no picture may have no icon to tint, hence the check inside the loop.
  if (Style::ICON_COLOR_XFORM)
    for (const auto* button : {&cutBtn, &copyBtn, &pasteBtn, &undoBtn, &redoBtn})
      if ((*button)->icon) (*button)->icon->set_colorTransform(*Style::ICON_COLOR_XFORM);
}

void RightPanel::enablePaste() {
  if (pasteBtn) pasteBtn->set_enabled(SpriteTools::clipBoard != nullptr);
}

void RightPanel::pickColor(std::uint32_t color) {
  // Calling an empty std::function throws, so a column created without a callback drops the
  // colour.
  if (colorSelect) colorSelect(color);
}

void RightPanel::onSelectPalette(Event*) {
  // While paletteLoaded fills the chooser, its automatic selection of the first entry would
  // otherwise overwrite the remembered one.
  if (fillingChooser_ || !palettePicker) return;
  paletteSetting = palettePicker->get_selectedItem();
  populatePalette(paletteSetting.isText() ? paletteSetting.asText() : paletteSetting.toText());
}

// The first palette is selected and shown as a default, then a remembered choice replaces it. With
// palettes A and B and B remembered, A's cells are set first and B's after. With nothing
// remembered, A stays and paletteSetting remains null.
void RightPanel::paletteLoaded(server::RESTClientEvent& event) {
  if (auto list = edits::paletteList(event.response)) {
    TRACE("Palettes loaded");
    palettes = std::move(*list);
    fillingChooser_ = true;
    bool first = true;
    for (const auto& palette : *palettes) {
      palettePicker->addItem(Dynamic(palette.name));
      if (!first) continue;
      first = false;
      palettePicker->set_selectedItem(Dynamic(palette.name));
      populatePalette(palette.name);
    }
    // Must be cleared before the remembered choice is restored below, or onSelectPalette would
    // return at once.
    fillingChooser_ = false;
  } else {
    TRACE("Error loading palettes");
  }
  cleanClient();
  if (!paletteSetting.isNull() && palettePicker) {
    palettePicker->set_selectedItem(paletteSetting);
    // Called directly, so the cells change whether or not setting the item sends a SELECT of its
    // own.
    onSelectPalette();
  }
}

void RightPanel::paletteFailed(server::RESTClientEvent&) {
  TRACE("ERROR - Unable to load palettes!");
  cleanClient();
}

// Palettes sharing a name are joined: two called "Warm" with 3 and 5 colours give 8. An unknown
// name, or no list at all, passes an empty vector on.
void RightPanel::populatePalette(const std::string& name) {
  std::vector<std::uint32_t> colors;
  if (palettes)
    for (const auto& palette : *palettes)
      if (palette.name == name) colors.insert(colors.end(), palette.colors.begin(), palette.colors.end());
  if (palettePanel) palettePanel->populate(colors);
}

void RightPanel::cleanClient() {
  // The request unhooks itself as it goes.
  paletteClient.reset();
}

void RightPanel::onSelect(Event&) {
  if (cutBtn) cutBtn->set_enabled(true);
  if (copyBtn) copyBtn->set_enabled(true);
}

void RightPanel::onDeselect(Event&) {
  if (cutBtn) cutBtn->set_enabled(false);
  if (copyBtn) copyBtn->set_enabled(false);
  enablePaste();
}

void RightPanel::onClipboard(Event&) {
  if (pasteBtn) pasteBtn->set_enabled(true);
}

void RightPanel::onCut(Event&) {
  const auto window = editor.lock();
  if (!window || !window->editableBitmap) return;
  window->editableBitmap->cutSelection();
  // Recorded as the cut key records it: otherwise an undo and a redo bring the cut pixels back.
  window->updateDrawHistory();
}

void RightPanel::onCopy(Event&) {
  if (const auto window = editor.lock(); window && window->editableBitmap) window->editableBitmap->copySelection();
}

void RightPanel::onPaste(Event&) {
  const auto window = editor.lock();
  if (!window || !window->editableBitmap) return;
  auto& canvas = *window->editableBitmap;
  // The dragger's position is in zoomed units, so dividing by the zoom gives picture pixels,
  // truncated towards zero. At zoom 8 an x of 35 becomes 4 and an x of -35 becomes -4. Without a
  // dragger the paste goes to 0, 0.
  const double z = canvas.get_zoom();
  const double x = window->dragger ? window->dragger->get_x() : 0, y = window->dragger ? window->dragger->get_y() : 0;
  canvas.pasteSelection(static_cast<std::int32_t>(std::trunc(x / z)), static_cast<std::int32_t>(std::trunc(y / z)));
  window->updateDrawHistory();
}

void RightPanel::onBrowse(Event&) {
  if (const auto window = editor.lock(); window && browseBtn) window->toggleSpriteBrowser(browseBtn->get_selected());
}

void RightPanel::onClickDownload(Event*) {
  const auto world = game::World::_instance;
  const auto window = editor.lock();
  const auto entityClass = window ? window->entityClass : nullptr;
  // A missing world or class contributes an id of 0. The v value comes from the wall clock, so the
  // address changes as time passes.
  const std::string address = model::User::assetPath(world ? world->authorId : 0, world ? world->id : 0) +
                              "img_asset_" + std::to_string(entityClass ? entityClass->get_id() : 0) + ".png?v=" +
                              std::to_string(static_cast<std::int64_t>(platform::system::Clock::wallTime()));
  TRACE("no browser window to open the picture in: " + address);
}

// Stops the three sources that call in from outside: the palette reply, the chooser and the
// canvas. The controls themselves stay in place.
void RightPanel::cleanup() {
  cleanClient();
  pickerSub_.cancel();
  canvasSubs_.clear();
}

}  // namespace ui::imageeditor::v2
