/*
 * Keeps a map of tips by object and shows one at a time in a single shared box. A roll-over runs
 * showTip, which fills and places the hidden box and starts a delay; when it ends, displayTip
 * makes the box visible. Leaving or clicking runs hideTip, which closes the box at once, or after
 * a second delay when the tip has a help snippet, so that the pointer can reach the help button.
 * Everything lives in one TipState, which a reset replaces. The box is not given a parent here.
 */
#include "widgets/ToolTip.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/RunState.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/app/Timer.hpp"
#include "platform/app/TimerEvent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/EventType.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/text/TextFormat.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

namespace {

using platform::display::DisplayObject;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using com::corvix::components::Style;

// One object's tip; the object is held weakly and keys the map by its identity while it lives.
struct TipDef {
  std::weak_ptr<DisplayObject> target;
  std::string message;
  TipPos position = TipPos::Center;
  // Lets the tip survive clearTips, as long as its object lives.
  bool keep = false;
  // When present, help passes it to the page, and the tip closes with a delay.
  std::optional<std::string> snippet;
};

struct TipState {
  // The keys serve as identities and are not dereferenced; defOf checks the weak reference before
  // an entry is used.
  std::unordered_map<const DisplayObject*, TipDef> tipMap;
  // Past this size addTip first drops the entries of objects that are gone.
  std::size_t sweepAt = 256;
  // Set as soon as the box is configured, so it names an object even while the show delay still
  // runs.
  std::weak_ptr<DisplayObject> activeObj;
  // The object whose tip a click hid, while the pointer has not left its box: something drawn over it for a
  // while (a window's caption before its first layout) takes the pointer and gives it back, which is no
  // leaving.
  std::weak_ptr<DisplayObject> clicked;
  std::shared_ptr<platform::text::TextField> tf;
  std::shared_ptr<IconButton> helpButton;
  std::shared_ptr<util::AssetLoader> loader;
  // Stays true after a failed load, so the icon is asked for once until a reset.
  bool iconAsked = false;
  std::shared_ptr<platform::display::BitmapData> helpIcon;
  std::shared_ptr<platform::display::Sprite> tip;
  std::shared_ptr<platform::app::Timer> showTimer;
  std::shared_ptr<platform::app::Timer> hideTimer;
};

TipState& state() {
  // Never destroyed: a widget dropped at exit may still look its tip up.
  static auto& s = *new TipState();
  return s;
}

// Interned once: a name converted at each call is looked up each time.
const platform::events::EventType& rollOverType() {
  static const platform::events::EventType type(MouseEvent::ROLL_OVER);
  return type;
}
const platform::events::EventType& rollOutType() {
  static const platform::events::EventType type(MouseEvent::ROLL_OUT);
  return type;
}
const platform::events::EventType& clickType() {
  static const platform::events::EventType type(MouseEvent::CLICK);
  return type;
}

// The handlers as listeners of one identity each, so that adding one again changes nothing and removing
// takes exactly it.
const Listener& showListener() {
  static const Listener l([](Event& e) { ToolTip::showTip(e); });
  return l;
}
const Listener& hideListener() {
  static const Listener l([](Event& e) { ToolTip::hideTip(e); });
  return l;
}
const Listener& moveListener() {
  static const Listener l([](Event&) { ToolTip::resetShowTimer(); });
  return l;
}
void forgetClick();
// The clicked object's roll-out: only a pointer outside its box has left it.
const Listener& clickedOutListener() {
  // An event without a pointer position, or an object that is gone, ends the hold as well.
  static const Listener l([](Event& e) {
    const auto* mouse = dynamic_cast<MouseEvent*>(&e);
    const auto clicked = state().clicked.lock();
    if (!mouse || !clicked || !clicked->hitTestPoint(mouse->get_stageX(), mouse->get_stageY())) forgetClick();
  });
  return l;
}
// Empties the field and takes the listener off, after which showTip accepts the object again at
// its next roll-over.
void forgetClick() {
  if (const auto clicked = std::exchange(state().clicked, {}).lock())
    clicked->removeEventListener(MouseEvent::ROLL_OUT, clickedOutListener());
}

// The timers and the clicked object's listener are dealt with first, because replacing the state
// loses the references to them. Roll-over listeners stay on their objects; showTip takes them off
// when it finds no tip.
const platform::system::ResetRegistration resetOfToolTip{"ui::ToolTip", [] {
                                                           auto& s = state();
                                                           if (s.showTimer) s.showTimer->stop();
                                                           if (s.hideTimer) s.hideTimer->stop();
                                                           forgetClick();
                                                           s = TipState();
                                                         }};

// The pointer leads into the map and holds until the entry is erased. Adding other tips does not
// move it, since an unordered_map keeps its elements in place when it grows.
TipDef* defOf(const DisplayObject* object) {
  auto& map = state().tipMap;
  const auto found = map.find(object);
  if (found == map.end()) return nullptr;
  // A dead object's entry may share its address with a new object: it is dropped, never matched.
  if (found->second.target.expired()) {
    map.erase(found);
    return nullptr;
  }
  return &found->second;
}

// The next sweep waits until the map has doubled, which keeps the cost per added tip low: 200
// survivors set the mark at 400, while 100 leave it at 256.
void sweepGone() {
  auto& s = state();
  std::erase_if(s.tipMap, [](const auto& entry) { return entry.second.target.expired(); });
  s.sweepAt = std::max<std::size_t>(256, s.tipMap.size() * 2);
}

std::string describe(const DisplayObject& object) {
  return "[object " + (object.get_name().empty() ? std::string("DisplayObject") : object.get_name()) + "]";
}

double trunc(double v) { return std::trunc(v); }

}  // namespace

// Made at first use, hidden and deaf to the mouse; configureTip turns the mouse on for tips with
// help.
const std::shared_ptr<platform::display::Sprite>& ToolTip::get_tip() {
  auto& s = state();
  if (!s.tip) {
    s.tip = std::make_shared<platform::display::Sprite>();
    s.tip->set_name("tooltip");
    s.tip->set_mouseEnabled(false);
    s.tip->set_mouseChildren(false);
    s.tip->set_visible(false);
  }
  return s.tip;
}

// This field and the help button below are null until configureTip has built them.
const std::shared_ptr<platform::text::TextField>& ToolTip::get_field() { return state().tf; }
const std::shared_ptr<IconButton>& ToolTip::get_helpButton() { return state().helpButton; }
std::shared_ptr<DisplayObject> ToolTip::get_activeObj() { return state().activeObj.lock(); }
// Counts entries of dead objects too, until a lookup, a sweep or clearTips drops them.
std::size_t ToolTip::size() { return state().tipMap.size(); }

// A second tip for the same object replaces the first, its `keep` flag and snippet included.
void ToolTip::addTip(const std::shared_ptr<DisplayObject>& target, const std::string& message,
                     std::optional<TipPos> position, bool keep, std::optional<std::string> snippet) {
  if (!target) {
    TRACE("ToolTip: no object to give a tip to");
    return;
  }
  auto& s = state();
  if (s.tipMap.size() >= s.sweepAt) sweepGone();
  s.tipMap.insert_or_assign(target.get(),
                            TipDef{target, message, position.value_or(TipPos::Center), keep, std::move(snippet)});
  // Only the roll-over waits on every object; leaving and clicking matter for the object whose tip is
  // configured, which gets those listeners while it is (thousands of tips stay cheap to register).
  target->addEventListener(rollOverType(), showListener());
  if (!s.iconAsked && !s.helpIcon && !RunState::bundled) {
    s.iconAsked = true;
    s.loader = std::make_shared<util::AssetLoader>();
    s.loader->enqueue(std::string(HELP_ICON), std::string("help"), false, true);
    // The listener goes on before load, so that a completion sent straight away is not missed.
    s.loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener([](Event&) { writeIcons(); }));
    s.loader->load();
  }
}

// Leaves the objects' listeners alone: the next roll-over finds no entry, and showTip removes them
// then.
void ToolTip::clearTips() {
  std::erase_if(state().tipMap, [](const auto& entry) { return !entry.second.keep || entry.second.target.expired(); });
}

void ToolTip::removeListeners(DisplayObject& target) {
  target.removeEventListener(rollOverType(), showListener());
  target.removeEventListener(rollOutType(), hideListener());
}

void ToolTip::dumpTips() {
  std::size_t count = 0;
  for (const auto& [object, def] : state().tipMap) {
    if (def.target.expired()) continue;
    TRACE("tip def:" + def.message);
    ++count;
  }
  TRACE("==== " + std::to_string(count) + " tips ====");
}

// The steps depend on their order. hideTipNow must run before configureTip, because it clears the
// active object and takes the listeners off it; run later, it would undo the new tip. It also
// resets the show timer, so the start below counts a full delay.
void ToolTip::showTip(Event& event) {
  auto& s = state();
  // Coming back to the object within the hide delay keeps its box open.
  if (s.hideTimer) s.hideTimer->reset();
  const auto object = std::dynamic_pointer_cast<DisplayObject>(event.get_currentTarget());
  // The active object is already set up, and a clicked one stays quiet until the pointer has left
  // its box.
  if (!object || object == s.activeObj.lock() || object == s.clicked.lock()) return;
  forgetClick();
  if (!defOf(object.get())) {
    TRACE("no tooltip found for object:" + describe(*object) + ", removing listeners...");
    removeListeners(*object);
    return;
  }
  if (!s.showTimer) {
    s.showTimer = std::make_shared<platform::app::Timer>(SHOW_DELAY, 1);
    s.showTimer->addEventListener(platform::app::TimerEvent::TIMER, Listener([](Event&) { displayTip(); }));
  }
  hideTipNow();
  configureTip(object);
  s.showTimer->start();
  object->addEventListener(MouseEvent::MOUSE_MOVE, moveListener());
  object->addEventListener(rollOutType(), hideListener());
  object->addEventListener(clickType(), hideListener());
}

// Runs on each move over the active object, so the box appears only after the pointer has rested
// for the whole SHOW_DELAY.
void ToolTip::resetShowTimer() {
  auto& s = state();
  if (!s.showTimer) return;
  s.showTimer->reset();
  s.showTimer->start();
}

void ToolTip::displayTip() {
  const auto& tip = get_tip();
  tip->set_visible(true);
  // Moves the box above its siblings, which may have been added after it.
  if (const auto parent = tip->get_parent(); parent && parent->contains(tip))
    parent->setChildIndex(tip, parent->get_numChildren() - 1);
}

// Serves both the roll-out and the click, and tells them apart by the event's type.
void ToolTip::hideTip(Event& event) {
  auto& s = state();
  const auto active = s.activeObj.lock();
  // Remembers the object, so that a roll-over it gets back while the pointer is still inside does
  // not open the tip again. It needs a listener of its own, because hideTipNow takes the ordinary
  // roll-out listener off.
  if (active && event.get_type() == MouseEvent::CLICK) {
    forgetClick();
    s.clicked = active;
    active->addEventListener(MouseEvent::ROLL_OUT, clickedOutListener());
  }
  if (!active) {
    TRACE("null obj in hideTip");
    hideTipNow();
    return;
  }
  const auto* def = defOf(active.get());
  if (!def) {
    TRACE("ToolTip error! try to close anyway...");
    hideTipNow();
    return;
  }
  // Without a snippet there is nothing in the box to reach, so no delay is needed.
  if (!def->snippet) {
    hideTipNow();
    return;
  }
  if (!s.hideTimer) {
    s.hideTimer = std::make_shared<platform::app::Timer>(HIDE_DELAY, 1);
    s.hideTimer->addEventListener(platform::app::TimerEvent::TIMER, Listener([](Event&) { hideTipNow(); }));
  }
  s.hideTimer->reset();
  s.hideTimer->start();
}

// Cancels both timers even when no object is active, so a pending show or hide cannot fire later.
// The listeners that showTip added for the active object come off again; its roll-over listener
// stays for the next visit.
void ToolTip::hideTipNow() {
  auto& s = state();
  if (s.showTimer) s.showTimer->reset();
  if (s.hideTimer) s.hideTimer->reset();
  const auto active = s.activeObj.lock();
  s.activeObj.reset();
  if (!active) return;
  active->removeEventListener(MouseEvent::MOUSE_MOVE, moveListener());
  active->removeEventListener(rollOutType(), hideListener());
  active->removeEventListener(clickType(), hideListener());
  get_tip()->set_visible(false);
}

// The pointer has reached the box, so the pending hide is called off; leaving the box then closes
// it at once.
void ToolTip::onTipRollOver() {
  if (state().hideTimer) state().hideTimer->reset();
}

void ToolTip::onTipRollOut() { hideTipNow(); }

void ToolTip::writeIcons() {
  auto& s = state();
  // Clears the shared field while the local reference keeps the loader alive to the end of this
  // call, which runs inside the loader's own event.
  const auto loader = std::exchange(s.loader, nullptr);
  if (!loader || !loader->hasBitmapData("help")) {
    TRACE("ToolTip: the help icon did not come; tips show no help button");
    return;
  }
  // The icon gets a transparent square of its own, into which at most ICON_SIZE pixels each way
  // are copied from the top-left corner.
  if (!s.helpIcon) s.helpIcon = std::make_shared<platform::display::BitmapData>(ICON_SIZE, ICON_SIZE, true, 0x00FFFFFF);
  s.helpIcon->copyPixels(loader->getBitmapData("help"), platform::geom::Rectangle(0, 0, ICON_SIZE, ICON_SIZE),
                         platform::geom::Point(0, 0));
}

void ToolTip::help() {
  const auto active = state().activeObj.lock();
  if (!active) {
    TRACE("ERROR - can't show help for null object");
    return;
  }
  const auto* def = defOf(active.get());
  if (!def) {
    TRACE("ERROR - can't show help for null def!");
    return;
  }
  // Copied before the box closes, so the call to the page needs neither the entry nor the active
  // object.
  const auto snippet = def->snippet;
  hideTipNow();
  if (snippet && platform::app::PageBridge::available()) platform::app::PageBridge::call("showSnippet", *snippet);
}

// Fills, draws and places the box for one object but leaves it hidden; displayTip shows it. The
// text is set before it is measured, the background is sized from that measure, and the position
// uses both.
void ToolTip::configureTip(const std::shared_ptr<DisplayObject>& object) {
  auto& s = state();
  const auto& tip = get_tip();
  s.activeObj = object;
  tip->set_visible(false);
  const auto* def = object ? defOf(object.get()) : nullptr;
  if (!def) {
    TRACE("Cannot configure tooltip for null def!");
    return;
  }
  if (!s.tf) {
    s.tf = std::make_shared<platform::text::TextField>();
    s.tf->set_embedFonts(true);
    s.tf->set_selectable(false);
    s.tf->set_mouseEnabled(false);
    platform::text::TextFormat format(Style::get_fontName(), std::trunc(Style::fontSize),
                                      static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF);
    format.align = platform::text::TextFormatAlign::CENTER;
    s.tf->set_defaultTextFormat(format);
    s.tf->set_width(TEXT_WIDTH);
    s.tf->set_multiline(true);
    s.tf->set_wordWrap(true);
    tip->addChild(s.tf);
  }
  // Waits for the first tip with a snippet after the icon has arrived; until then such tips appear
  // without the button.
  if (!s.helpButton && def->snippet && s.helpIcon) {
    s.helpButton = IconButton::create(
        tip, IconButton::Picture(s.helpIcon), 0, 0, "Help", [](Event&) { help(); }, true, 12, 16, BTN_W, BTN_H,
        Style::buttonSlices);
    if (s.helpButton->icon) {
      s.helpButton->icon->set_width(16);
      s.helpButton->icon->set_height(16);
    }
    s.helpButton->drawLabel = false;
    tip->addEventListener(MouseEvent::ROLL_OVER, Listener([](Event&) { onTipRollOver(); }));
    tip->addEventListener(MouseEvent::ROLL_OUT, Listener([](Event&) { onTipRollOut(); }));
  }
  const bool hasHelp = def->snippet && s.helpButton;
  // The box is shared by all tips, so the button is put in or taken out to suit the present one.
  if (s.helpButton) {
    const bool inBox = tip->contains(s.helpButton);
    if (hasHelp && !inBox) tip->addChild(s.helpButton);
    if (!hasHelp && inBox) tip->removeChild(s.helpButton);
  }
  // A box without help never takes the mouse, so it cannot steal the roll-over from what lies under it.
  tip->set_mouseEnabled(hasHelp);
  tip->set_mouseChildren(hasHelp);
  s.tf->set_text(def->message);
  s.tf->set_x(0);
  s.tf->set_y(TEXT_TOP_PAD);

  // The height and width follow the measured text plus padding, with 34 pixels more for the help
  // button.
  const double h = trunc(s.tf->get_textHeight()) + TEXT_PADDING;
  const double w = trunc(s.tf->get_textWidth()) + TEXT_PADDING + (hasHelp ? 34 : 0);
  auto& g = tip->get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(Style::TOOLTIP_BG) & 0xFFFFFF, 1);
  // Centres the background behind the centred text: with a TEXT_WIDTH of 200 and a `w` of 80, `x`
  // would be 60.
  const double x = trunc((TEXT_WIDTH - w) / 2);
  g.drawRoundRect(x, 0, w, h, BG_RADIUS, BG_RADIUS);
  const double cx = tip->get_width() / 2;
  const double p = POINTER_SIZE;
  // Ends the fill begun for the background, so that box and pointer are painted in one colour.
  const auto triangle = [&g](double x1, double y1, double x2, double y2, double x3, double y3) {
    g.moveTo(x1, y1);
    g.lineTo(x2, y2);
    g.lineTo(x3, y3);
    g.lineTo(x1, y1);
    g.endFill();
  };
  // The pointer sits on the edge facing the object: the bottom for Center and Top, the left edge
  // for Right and the right edge for Left.
  switch (def->position) {
    case TipPos::Center:
    case TipPos::Top: triangle(cx - p, h, cx, h + p, cx + p, h); break;
    case TipPos::Right: triangle(x, h / 2 - p, x, h / 2 + p, x - p, h / 2); break;
    case TipPos::Left: triangle(x + w, h / 2 - p, x + w, h / 2 + p, x + w + p, h / 2); break;
    case TipPos::Bottom: break;  // no pointer; the fill stays open
  }
  if (hasHelp) {
    s.helpButton->set_x(x + BTN_LEFT_PAD);
    s.helpButton->set_y(trunc((h - s.helpButton->get_height()) / 2));
    // Makes room for the button; the text's x was set to 0 above, so the shift does not add up
    // from tip to tip.
    s.tf->set_x(s.tf->get_x() + 12);
  }

  auto at = object->localToGlobal(platform::geom::Point(0, 0));
  if (RunState::screenDensity > 1) {
    at.x /= RunState::screenDensity;
    at.y /= RunState::screenDensity;
  }
  const double W = object->get_width();
  const double H = object->get_height();
  const double th = s.tf->get_textHeight();
  const double tw = tip->get_width();
  // The background starts at `x` inside the box, so Left and Right take `x` into account to bring
  // the pointer's tip to the object's edge. For an object at 100 with width 40 and a pointer of 8,
  // Right puts the background's left edge at 148 and the tip at 140.
  switch (def->position) {
    case TipPos::Left:
      tip->set_x(trunc(at.x + trunc(W / 2) - (x + w) - p - trunc(W / 2)));
      tip->set_y(trunc(at.y + (H - h) / 2));
      break;
    case TipPos::Top:
      tip->set_x(trunc(at.x + trunc(W / 2) - trunc(tw / 2)));
      tip->set_y(trunc(at.y - (th + p) - H / 2));
      break;
    case TipPos::Right:
      tip->set_x(trunc(at.x + trunc(W / 2) - x + p + trunc(W / 2)));
      tip->set_y(trunc(at.y + (H - h) / 2));
      break;
    case TipPos::Center:
      tip->set_x(trunc(at.x + trunc(W / 2) - trunc(tw / 2)));
      // Uses the bare text height, not `h`, so the pointer reaches about TEXT_PADDING below the
      // object's top edge. Top sits half the object's height higher.
      tip->set_y(trunc(at.y - (th + p)));
      break;
    case TipPos::Bottom: break;
  }
}

// The pointer leads into the map: a new tip for the object changes the text behind it, and erasing
// the entry ends it.
const std::string* ToolTip::messageOf(const DisplayObject& target) {
  const auto* def = defOf(&target);
  return def ? &def->message : nullptr;
}

// Null means the object has no tip, an empty string that its tip has no snippet. `none` is static
// so that its address outlives the call.
const std::string* ToolTip::helpOf(const DisplayObject& target) {
  static const std::string none;
  const auto* def = defOf(&target);
  if (!def) return nullptr;
  return def->snippet ? &*def->snippet : &none;
}

std::optional<TipPos> ToolTip::positionOf(const DisplayObject& target) {
  const auto* def = defOf(&target);
  return def ? std::optional<TipPos>(def->position) : std::nullopt;
}

}  // namespace ui
