/*
 * Lets the user walk a tree of sound lists and preview, choose, upload or delete sounds. Folder
 * lists become name-to-content levels: select pushes the current level and its name before going
 * down, upLevel pops both, and each change passes through populate, updateDims and set_page in
 * that order. Choosing a sound sends an event at once and leaves the window open. The list is
 * shared through the session, while crumbs and levelStack grow and shrink together and tell the
 * layout where it stands. Callbacks into the picker mostly hold weak references, and populate and
 * close cancel the per-frame row building.
 */
#include "editor/pickers/SoundSelect.hpp"

#include <algorithm>
#include <cmath>

#include "assets/SoundLibrary.hpp"
#include "assets/SoundList.hpp"
#include "assets/SoundType.hpp"
#include "base/RunState.hpp"
#include "base/events/SoundSelectEvent.hpp"
#include "base/math/GridUtils.hpp"
#include "editor/edits/SoundEdits.hpp"
#include "game/World.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Easing.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "util/Metrics.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::HBox;
using com::corvix::components::Label;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::system::Utf8;

namespace {

constexpr double SOUND_BOX_SPACING = 4;
constexpr double SOUND_PANE_WIDTH = 323;

// The button a click came from: the target, or the button the target (its icon or label) is part of.
std::shared_ptr<IconButton> clickedSoundButton(Event& event) {
  // The cast gives null for a missing target as well as for one that is no display object. Below
  // it only the direct parent is tried, so a click on something nested deeper inside a button
  // counts as no button.
  const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target());
  if (!target) return nullptr;
  if (auto button = std::dynamic_pointer_cast<IconButton>(target)) return button;
  return std::dynamic_pointer_cast<IconButton>(target->get_parent());
}

// At most MAX_LABEL_CHARS of a name, traced when cut.
std::string shownSoundName(const std::string& name) {
  // Both the limit and the cut count characters, so a name of 64 two-byte letters is shown whole
  // although it has 128 bytes. The trace reports bytes.
  if (Utf8::length(name) <= SoundSelect::MAX_LABEL_CHARS) return name;
  TRACE("sound picker: a name of " + std::to_string(name.size()) + " bytes; its button shows the start");
  return Utf8::sub(name, 0, SoundSelect::MAX_LABEL_CHARS);
}

// Null while there is no world, so both callers below test the result before using it.
std::shared_ptr<assets::SoundLibrary> pickerSoundLibrary() {
  const auto world = game::World::get_instance();
  return world ? world->soundLib : nullptr;
}

void stopSoundPreview() {
  if (const auto lib = pickerSoundLibrary()) lib->stopPreview();
}

void playSoundPreview(const std::string& name, assets::SoundType type) {
  if (const auto lib = pickerSoundLibrary())
    lib->preview(name, type, 100);
  else
    TRACE("sound picker: no sound library to preview " + name);
}

}  // namespace

// Opening is a second step after construction because buildUI and handler call shared_from_this,
// which needs a shared pointer that already owns the picker. modalBg is set first so that close
// can take the layer away however far opening got.
std::shared_ptr<SoundSelect> SoundSelect::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 double xpos, double ypos, std::int32_t perPage,
                                                 std::shared_ptr<EditorSession> session) {
  // The dimming layer goes on first, so the window opens above it.
  auto dim = std::make_shared<platform::display::Sprite>();
  dim->get_graphics().beginFill(0x000000, 1);
  dim->get_graphics().drawRect(0, 0, RunState::WIDTH, RunState::HEIGHT);
  dim->get_graphics().endFill();
  // Black at 0.7 lets 30 percent of the stage behind it show through.
  dim->set_alpha(0.7);
  if (RunState::overlay)
    RunState::overlay->addChild(dim);
  else
    TRACE("sound picker: no overlay to dim the stage on");
  auto picker = com::corvix::components::makeWidget<SoundSelect>(parent, xpos, ypos, perPage, std::move(session));
  picker->modalBg = std::move(dim);
  picker->open();
  return picker;
}

SoundSelect::SoundSelect(std::int32_t perPage_, std::shared_ptr<EditorSession> session_)
    : PopUp(100, 100, "Sounds"), perPage(perPage_), session(std::move(session_)) {}

// The buttons are kept by the picker's own display tree, so a strong reference in their handlers
// would form a cycle and keep the picker alive for good. The weak one turns a late click into
// nothing.
std::function<void(Event&)> SoundSelect::handler(void (SoundSelect::*fn)(Event&)) {
  return [weak = std::weak_ptr<SoundSelect>(std::static_pointer_cast<SoundSelect>(shared_from_this())), fn](Event& e) {
    if (const auto self = weak.lock()) ((*self).*fn)(e);
  };
}

// selectedLevel has to be filled before buildUI, which lays it out. The session must not be null
// here.
void SoundSelect::open() {
  if (session->soundList) {
    soundList = session->soundList;
    selectedLevel = topLevel();
    buildUI();
    return;
  }
  // The first picker of the run reads the list and fetches the uploads; it shows once they are in.
  soundList = std::make_shared<assets::SoundList>();
  // Stored before the fetch ends, so a picker opened in the meantime finds this list and starts no
  // second fetch. The subscription below likewise comes before fetchUploaded, so that its
  // completion cannot be missed.
  session->soundList = soundList;
  selectedLevel = topLevel();
  set_visible(false);
  listWait_ = soundList->subscribe(Event::COMPLETE, Listener::method(this, &SoundSelect::onSoundLoad));
  soundList->fetchUploaded();
}

void SoundSelect::onSoundLoad(Event&) {
  // Cancelled first, so that a later COMPLETE from the shared list cannot build the window's
  // contents a second time.
  listWait_.cancel();
  set_visible(true);
  buildUI();
}

// Relies on the last element of the list being the object that carries the "uploaded" field.
// Without a list the result is a new empty one.
Dynamic SoundSelect::uploadedList() const {
  return soundList ? soundList->soundsJson.at(soundList->soundsJson.length() - 1).field("uploaded") : Dynamic::list();
}

SoundSelect::Level SoundSelect::topLevel() const {
  Level level = nextLevel(soundList->soundsJson);
  // The list's own last folder, also when a long list filled the level before it: the live list, so that
  // uploads arriving later are in it.
  level["uploaded"] = uploadedList();
  // The uploads entry is set after the limit was applied, so a level that nextLevel filled to 2000
  // without it ends with 2001 entries.
  return level;
}

// The result is one flat level: the folders of several objects in the list are merged with the
// plain texts and sorted by name. A text gets an empty list as its content, and that emptiness is
// how populate later knows a sound from a folder.
SoundSelect::Level SoundSelect::nextLevel(const Dynamic& list) {
  Level level;
  const auto items = list.asList();
  if (!items) {
    TRACE("sound picker: a folder that is no list, shown empty");
    return level;
  }
  std::size_t skipped = 0, left = 0;
  const auto add = [&](const std::string& name, Dynamic content) {
    // A full level still accepts a name it already holds, since that replaces the content and adds
    // no entry. For duplicates the last content therefore wins. `left` counts refused additions,
    // so one name refused twice counts twice.
    if (level.size() >= MAX_LEVEL_ENTRIES && !level.contains(name)) {
      ++left;
      return;
    }
    level[name] = std::move(content);
  };
  for (const auto& item : *items) {
    if (item.isText()) {
      add(item.asText(), Dynamic::list());
    } else if (item.isObject()) {
      for (const auto& field : item.fields()) {
        // Left out on purpose, so it is not counted among the skipped entries.
        if (field == "legacy") continue;
        Dynamic content = item.field(field);
        if (!content.isList()) {
          ++skipped;
          continue;
        }
        add(field, std::move(content));
      }
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) TRACE("sound picker: " + std::to_string(skipped) + " entries that are no sound or folder, skipped");
  if (left > 0)
    TRACE("sound picker: a folder of more than " + std::to_string(MAX_LEVEL_ENTRIES) + " entries; " +
          std::to_string(left) + " left out");
  return level;
}

// The cut is at the first dot, not the last: "music/rock/theme.v2.mp3" gives "theme". A name
// without slash or dot comes back unchanged.
std::string SoundSelect::filenameFromPath(const std::string& path) {
  const auto slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = file.find('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// The order matters: populate puts its pages into subContainer, so that panel must exist first,
// and updateDims can measure only after populate has given the grid size. set_page comes last
// because it needs the page count, the panel's width and the two page buttons.
void SoundSelect::buildUI() {
  const auto self = std::static_pointer_cast<SoundSelect>(shared_from_this());
  container = VBox::create(self, 8, 8);
  subContainer = com::corvix::components::Panel::create(container);
  subContainer->set_shadow(false);
  const auto grid = populate(selectedLevel);

  auto chosen = HBox::create(container);
  Label::create(chosen, 0, 0, "Selected Sound:")->setSize(100, 16);
  selectIndicator = Label::create(chosen, 0, 0, "None");
  selectIndicator->setSize(200, 16);
  if (const auto& field = selectIndicator->get_textField())
    field->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));

  auto buttons = HBox::create(container);
  const std::weak_ptr<SoundSelect> weak = self;
  // The step is added to the page current at the time of the click, and set_page clamps the sum.
  const auto turn = [weak](std::int32_t by) {
    return Listener([weak, by](Event&) {
      if (const auto picker = weak.lock()) picker->set_page(picker->get_page() + by);
    });
  };
  up = CustomButton::create(buttons, 0, 0, "BACK", Listener(handler(&SoundSelect::upLevel)), 50, 30);
  prev = CustomButton::create(buttons, 0, 0, "< PAGE", turn(-1), 50, 30);
  next = CustomButton::create(buttons, 0, 0, "PAGE >", turn(1), 50, 30);
  OK = CustomButton::create(buttons, 0, 0, "OK", Listener([weak](Event& e) {
                              if (const auto picker = weak.lock()) picker->close(&e);
                            }),
                            50, 30);
  up->set_enabled(false);
  prev->set_enabled(false);

  updateDims(grid);
  util::Metrics::trackEvent("ui", "soundSelect");
  set_page(0);
}

// Reads crumbs to learn whether this is the top level, so callers must push or pop them before the
// call. `prefix` is the folder's name and matters only for a level of sounds.
std::optional<platform::geom::Point> SoundSelect::populate(const Level& level, const std::string& prefix) {
  const auto count = static_cast<std::int32_t>(level.size());
  const bool top = crumbs.empty();
  // The top level's "uploaded" is a folder even while it is empty.
  const bool sounds = std::all_of(level.begin(), level.end(), [top](const auto& e) {
    // One entry with content makes the whole level a grid of folder buttons. An empty level passes
    // the test too and becomes an empty column.
    return e.second.length() == 0 && !(top && e.first == "uploaded");
  });
  auto shape = math::GridUtils::calcGrid(std::min(perPage, count));
  // At least two columns and one row, whatever calcGrid gives for a small or empty level, which
  // also keeps perGrid below from being zero.
  const auto columns = static_cast<std::int32_t>(std::max(2.0, shape.x));
  const auto rows = static_cast<std::int32_t>(std::max(1.0, shape.y));

  if (pages)
    if (const auto parent = pages->get_parent()) parent->removeChild(pages);
  uploadBtn = nullptr;
  pages = HBox::create(subContainer);
  auto page = VBox::create(pages);
  page->set_spacing(SOUND_BOX_SPACING);
  std::shared_ptr<HBox> row;
  // The old column goes before a new one is made, so no frame can add rows to a sprite that has
  // left the window. For a folder level column_.sprite stays null, which makes buildRowsInView
  // return at once even though scrollPane still holds the earlier pane.
  frameWait_.cancel();
  column_ = Column{};
  if (sounds) {
    scrollPane = com::corvix::components::ScrollPane::create(page);
    scrollPane->setSize(SOUND_PANE_WIDTH, LEAF_PANE_HEIGHT);
    // The full height is set before any row exists, so the scroll range is right from the start:
    // 100 sounds give 3200 pixels.
    scrollPane->contentHeight = static_cast<double>(LEAF_BTN_HEIGHT) * count;
    column_.sprite = std::make_shared<platform::display::Sprite>();
    scrollPane->addChild(column_.sprite);
    column_.prefix = prefix;
    column_.uploads = prefix == "uploaded";
    // Tests the outermost folder, so folders nested inside "music" count as music as well.
    column_.music = !crumbs.empty() && crumbs.front() == "music";
  } else {
    row = HBox::create(page);
    row->set_spacing(SOUND_BOX_SPACING);
  }
  pages->set_x(MARGIN);
  pages->set_y(MARGIN);

  const std::int32_t perGrid = columns * rows;
  // A division rounded up, with one more place on the top level for the upload button. With 6
  // places a page, 12 folders need (12 + 5) / 6 = 2 pages, but on the top level (12 + 1 + 5) / 6 =
  // 3.
  totalPages = sounds ? 1 : (count + (top ? 1 : 0) + perGrid - 1) / perGrid;
  const bool anyUploads = soundList && soundList->uploadedCount() >= 1;

  // Both counters start at 1 and name the place to fill next.
  std::int32_t col = 1, rowCount = 1;
  for (const auto& [name, content] : level) {
    // A column of sounds builds only the rows in view, and the others as they scroll in.
    if (sounds) {
      column_.names.push_back(name);
      continue;
    }
    auto button = IconButton::create(row, std::string(ICON_PATH) + FOLDER_ICON, 0, 0, shownSoundName(name),
                                     handler(&SoundSelect::select), true, 0, 32, BTN_WIDTH, BTN_HEIGHT);
    button->set_labelAlign(IconButtonAlign::LabelBottom);
    button->labelOffset = 16;
    // The full name goes on the button because its label may be cut, and select looks the entry up
    // by this name.
    button->set_name(name);
    if ((name == "uploaded" || name == "upload") && !anyUploads) button->set_enabled(false);
    // With 2 columns and 2 rows, the second button closes the first row and the fourth closes the
    // page. The next row is made at once, so after a last button that fills a page there is
    // already a row for the upload button.
    if (++col > columns) {
      if (++rowCount > rows) {
        page = VBox::create(pages);
        page->set_spacing(SOUND_BOX_SPACING);
        rowCount = 1;
      }
      col = 1;
      row = HBox::create(page);
      row->set_spacing(SOUND_BOX_SPACING);
    }
  }
  if (sounds) {
    // rows runs parallel to names, and a null entry means that row is not built yet. removeRow
    // keeps the two in step.
    column_.rows.resize(column_.names.size());
    buildRowsInView();
    frameWait_ = subscribe(Event::ENTER_FRAME, Listener([this](Event&) { buildRowsInView(); }));
  }
  if (top) addUploadButton(row);
  if (sounds) return std::nullopt;
  return platform::geom::Point(columns, rows);
}

// Runs on each frame while a column is shown, so it does little when nothing has scrolled. Rows
// once built are kept when they leave the view.
void SoundSelect::buildRowsInView() {
  if (!column_.sprite || !scrollPane || column_.names.empty()) return;
  // The content moves up as the user scrolls down, so its y is negative and the sign is turned
  // here.
  const double top = std::max(0.0, -scrollPane->content->get_y());
  // Clamped at zero before the cast, since a negative double has no valid unsigned value. Scrolled
  // by 320 pixels, first is 10 - 2 = 8 and last is 23 + 2 = 25, so rows 8 to 24 are built.
  const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(top / LEAF_BTN_HEIGHT) - 2));
  const auto last = std::min(column_.names.size(),
                             static_cast<std::size_t>(std::ceil((top + LEAF_PANE_HEIGHT) / LEAF_BTN_HEIGHT) + 2));
  for (std::size_t i = first; i < last; ++i)
    if (!column_.rows[i]) buildRow(i);
}

void SoundSelect::buildRow(std::size_t i) {
  const std::string& name = column_.names[i];
  std::shared_ptr<platform::display::DisplayObject> row;
  if (column_.uploads) {
    row = addUploadRow(column_.sprite, name);
  } else {
    // A music row shows its file name, any other its folder and place: the third entry of "door"
    // reads "door sound effect 3". Only the uploads folder loses rows, so these numbers never
    // shift.
    const std::string label =
        column_.music ? filenameFromPath(name) : column_.prefix + " sound effect " + std::to_string(i + 1);
    auto button = IconButton::create(column_.sprite, std::string(ICON_PATH) + SOUND_ICON, 0, 0, shownSoundName(label),
                                     handler(&SoundSelect::preview), true, 6, 16, LEAF_BTN_WIDTH, LEAF_BTN_HEIGHT);
    button->setIconSize(8, 8);
    button->set_name(name);
    row = button;
  }
  row->set_y(static_cast<double>(LEAF_BTN_HEIGHT) * static_cast<double>(i));
  column_.rows[i] = std::move(row);
}

// `row` must be the object stored in column_.rows, for an upload the box around both buttons. One
// from a column that has since been replaced is not found, and nothing changes.
void SoundSelect::removeRow(const std::shared_ptr<platform::display::DisplayObject>& row) {
  const auto it = std::find(column_.rows.begin(), column_.rows.end(), row);
  if (it == column_.rows.end()) return;
  const auto index = static_cast<std::size_t>(it - column_.rows.begin());
  column_.sprite->removeChild(row);
  column_.rows.erase(it);
  column_.names.erase(column_.names.begin() + static_cast<std::ptrdiff_t>(index));
  // Rows not built yet need no move, as buildRow places them by their new index.
  for (std::size_t i = index; i < column_.rows.size(); ++i)
    if (column_.rows[i]) column_.rows[i]->set_y(static_cast<double>(LEAF_BTN_HEIGHT) * static_cast<double>(i));
  if (scrollPane) {
    scrollPane->contentHeight = std::max(0.0, scrollPane->contentHeight - LEAF_BTN_HEIGHT);
    scrollPane->update();
  }
  // Closing the gap can bring a row into view that was never built.
  buildRowsInView();
}

// Works from the inside out: panel, column, window, then the position, because each size is taken
// from the one before. A grid of 3 by 2 makes the panel 3 * 104 + 4 = 316 wide and 2 * 64 + 4 =
// 132 high.
void SoundSelect::updateDims(const std::optional<platform::geom::Point>& grid) {
  subContainer->move(PADDING, PADDING);
  if (grid)
    subContainer->setSize(grid->x * (BTN_WIDTH + MARGIN) + MARGIN, grid->y * (BTN_HEIGHT + MARGIN) + MARGIN);
  else
    subContainer->setSize(330, LEAF_PANE_HEIGHT);
  container->set_height(subContainer->get_height() + 55);
  container->set_width(subContainer->get_width());
  setSize(container->get_width() + 18, container->get_height() + 38);
  invalidate();
  // Centred across, and 50 pixels above the middle in height. Rounding down keeps the window on
  // whole pixels.
  move(std::floor((RunState::WIDTH - get_width()) / 2), std::floor((RunState::HEIGHT - get_height()) / 2 - 50));
}

std::int32_t SoundSelect::set_page(std::int32_t p) {
  if (p < 0) {
    TRACE("PAGE IS BELOW 0 (" + std::to_string(p) + "), set = 0");
    p = 0;
  } else if (p > totalPages - 1) {
    // Stays at 0 even if totalPages were 0, so the page is never negative.
    const std::int32_t last = std::max(0, totalPages - 1);
    TRACE("PAGE IS ABOVE MAX (" + std::to_string(p) + "), set = " + std::to_string(last));
    p = last;
  }
  if (prev) prev->set_enabled(p > 0);
  if (next) next->set_enabled(p < totalPages - 1);
  _page = p;
  const double w = std::trunc(subContainer->get_width());
  // Each page moves the strip left by the panel's width less 3 pixels. With a width of 316, page 2
  // lies at 4 - 632 + 6 = -622.
  platform::tween::Tween::to(pages, 0.5, {{"x", MARGIN - w * p + 3.0 * p}}).ease(platform::tween::Quad::easeOut);
  return p;
}

void SoundSelect::showLevel(const std::string& prefix) {
  updateDims(populate(selectedLevel, prefix));
  if (up) up->set_enabled(!levelStack.empty());
  set_page(0);
}

void SoundSelect::select(Event& event) {
  const auto button = clickedSoundButton(event);
  const std::string name = button ? button->get_name() : std::string();
  const auto it = selectedLevel.find(name);
  if (!button || it == selectedLevel.end()) {
    TRACE("failed to find:" + name);
    return;
  }
  // Built before selectedLevel is moved onto the stack, because `it` points into that map.
  Level inner = nextLevel(it->second);
  levelStack.push_back(std::move(selectedLevel));
  crumbs.push_back(name);
  selectedLevel = std::move(inner);
  showLevel(name);
}

void SoundSelect::upLevel(Event&) {
  if (levelStack.empty()) return;
  selectedLevel = std::move(levelStack.back());
  levelStack.pop_back();
  crumbs.pop_back();
  stopSoundPreview();
  // No prefix is needed: a level one comes back up to was laid out as folders, and only a column
  // of sounds uses it.
  showLevel("");
}

void SoundSelect::preview(Event& event) { choose(event, assets::SoundType::S3, false); }

// selectedSound keeps the full name while the indicator shows the button's label, so the two can
// differ. The selection is updated before the event goes out, so a listener reads the new one.
void SoundSelect::choose(Event& event, assets::SoundType type, bool reportName) {
  const auto button = clickedSoundButton(event);
  if (!button) return;
  selectedSound = button->get_name();
  if (selectIndicator) selectIndicator->set_text(button->get_label());
  playSoundPreview(selectedSound, type);
  // A packaged sound is reported by its label, an upload by its own name.
  dispatchEvent(std::make_shared<events::SoundSelectEvent>(reportName ? selectedSound : button->get_label(),
                                                           selectedSound));
}

void SoundSelect::close(Event* event) {
  // Clearing modalBg lets a second close pass over this step. The layer may have no parent when
  // there was no overlay to put it on.
  if (modalBg) {
    if (const auto parent = modalBg->get_parent()) parent->removeChild(modalBg);
    modalBg = nullptr;
  }
  // A picker closed while the uploads are still loading must not be shown and built when they
  // arrive.
  listWait_.cancel();
  frameWait_.cancel();
  stopSoundPreview();
  PopUp::close(event);
}

// The uploads ------------------------------------------------------------------------------------------------

std::shared_ptr<HBox> SoundSelect::addUploadRow(const std::shared_ptr<platform::display::Sprite>& column,
                                               const std::string& name) {
  auto row = HBox::create(column);
  row->set_spacing(0);
  // Cut by characters, never inside one.
  const std::string label = Utf8::sub(stripUserPrefix(name), 0, UPLOAD_LABEL_CHARS);
  auto sound = IconButton::create(row, std::string(ICON_PATH) + SOUND_ICON, 0, 0, label,
                                  handler(&SoundSelect::previewUpload), true, 6, 16, 268, LEAF_BTN_HEIGHT);
  sound->setIconSize(8, 8);
  sound->set_name(name);
  IconButton::Picture trash;
  if (const auto bits = platform::assets::Assets::getBitmapData(TRASH_ICON)) trash = bits;
  auto remove = IconButton::create(row, trash, 0, 0, "", handler(&SoundSelect::deleteHandler), true, 8, 16, 32,
                                   LEAF_BTN_HEIGHT);
  // Both buttons of the row carry the full upload name, since the label has lost its prefix and
  // may be cut. The delete works from this name.
  remove->set_name(name);
  return row;
}

void SoundSelect::addUploadButton(const std::shared_ptr<HBox>& row) {
  const std::shared_ptr<platform::display::DisplayObjectContainer> into =
      row ? std::static_pointer_cast<platform::display::DisplayObjectContainer>(row) : pages;
  uploadBtn = IconButton::create(into, std::string(ICON_PATH) + UPLOAD_ICON, 0, 0, "upload",
                                 handler(&SoundSelect::onUploadClick), true, 0, 32, BTN_WIDTH, BTN_HEIGHT);
  uploadBtn->set_labelAlign(IconButtonAlign::LabelBottom);
  uploadBtn->labelOffset = 16;
  uploadBtn->set_name("upload");
}

void SoundSelect::previewUpload(Event& event) { choose(event, assets::SoundType::Upload, true); }

void SoundSelect::deleteHandler(Event& event) {
  if (const auto button = clickedSoundButton(event)) confirmDelete(button);
}

void SoundSelect::confirmDelete(const std::shared_ptr<platform::display::DisplayObject>& button) {
  // At most one question is open at a time: asking about another upload closes the earlier window
  // and drops its subscription, so an old confirm cannot delete.
  if (confirmPop) confirmPop->close();
  confirmWait_.cancel();
  if (!RunState::overlay) {
    TRACE("sound picker: no overlay to ask on");
    return;
  }
  confirmPop = ConfirmWindow::create(RunState::overlay, 0, 0);
  const std::weak_ptr<SoundSelect> weak = std::static_pointer_cast<SoundSelect>(shared_from_this());
  const std::weak_ptr<platform::display::DisplayObject> target = button;
  confirmWait_ = confirmPop->subscribe(ConfirmWindow::CONFIRM, Listener([weak, target](Event&) {
    const auto picker = weak.lock();
    const auto row = target.lock();
    // Nothing is deleted once the picker or the button is gone.
    if (!picker || !row) return;
    const std::string name = row->get_name();
    // The name leaves the local list before the server answers, so the row disappears at once.
    // restoreUpload undoes this when the delete fails.
    if (picker->soundList) picker->soundList->deleteUploaded(name);
    picker->deleteUploadedSound(name);
    // The button's parent is the box that addUploadRow made, which is the object column_.rows
    // holds.
    if (const auto box = row->get_parent())
      picker->removeRow(std::static_pointer_cast<platform::display::DisplayObject>(box));
  }));
  confirmPop->set_targetObject(button);
}

void SoundSelect::deleteUploadedSound(const std::string& name) {
  // The server knows the upload by the whole rest of its name after the owner's prefix.
  const std::weak_ptr<SoundSelect> weak = std::static_pointer_cast<SoundSelect>(shared_from_this());
  // The list is held apart from the picker, so a failure that arrives after the picker is gone
  // still puts the name back for the next one.
  const std::weak_ptr<assets::SoundList> list = soundList;
  edits::deleteUploadedSound(stripUserPrefix(name), nullptr, [weak, list, name](server::RESTClientEvent&) {
    if (const auto picker = weak.lock()) {
      picker->restoreUpload(name);
    } else if (const auto sounds = list.lock()) {
      sounds->addUploaded(name);
    }
  });
}

void SoundSelect::restoreUpload(const std::string& name) {
  if (!soundList) return;
  soundList->addUploaded(name);
  // The folder on screen shows it again.
  if (!crumbs.empty() && crumbs.back() == "uploaded" && levelStack.size() == 1) {
    // Read anew from the list, so the name returns to its sorted place. The test above also wants
    // a stack of one level, so a deeper folder that happens to be called "uploaded" is left alone.
    // No set_page is needed, as a column has a single page and populate puts the strip at its
    // start.
    selectedLevel = nextLevel(uploadedList());
    updateDims(populate(selectedLevel, "uploaded"));
  }
}

void SoundSelect::onUploadClick(Event&) {
  // Stops a second click on the same button. onSoundUploadedHtml enables it again, whether or not
  // a sound came back.
  if (uploadBtn) uploadBtn->set_enabled(false);
}

// uploadBtn is null while a level other than the top one is shown, so it is tested on both paths.
void SoundSelect::onSoundUploadedHtml(const std::optional<std::string>& url) {
  if (!url) {
    TRACE("ERROR: no sound returned from HTML");
    if (uploadBtn)
      uploadBtn->set_enabled(true);
    else
      TRACE("ERROR: unable to re-enable upload button");
    return;
  }
  // A finished upload becomes the selection just as a clicked one does: played, shown without its
  // prefix and reported under its full name.
  selectedSound = *url;
  if (selectIndicator) selectIndicator->set_text(stripUserPrefix(*url));
  playSoundPreview(*url, assets::SoundType::Upload);
  if (soundList) soundList->addUploaded(*url);
  dispatchEvent(std::make_shared<events::SoundSelectEvent>(*url, *url));
  if (uploadBtn) uploadBtn->set_enabled(true);
}

}  // namespace ui
