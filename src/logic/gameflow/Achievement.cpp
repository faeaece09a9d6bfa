/*
 * Sends achievement grants to the server one at a time and reports each success to the block that
 * asked. A trigger reaches request, which either sends the grant and records it in pendingGrant or
 * puts it in the queue. Each reply, good or bad, starts the delay timer, and its tick in
 * processQueue clears pendingGrant and defers the next waiting grant back to its block. All of
 * this state is static, so blocks share one pipeline.
 */
#include "logic/gameflow/Achievement.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "game/World.hpp"
#include "hud/AchievementWindow.hpp"
#include "hud/LeaderboardWindow.hpp"
#include "logic/gameflow/WebBlocks.hpp"
#include "model/User.hpp"
#include "platform/app/Timer.hpp"
#include "platform/app/TimerEvent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/UITheme.hpp"

REGISTER_NODE("logic.gameflow.Achievement", logic::gameflow::Achievement);

namespace logic::gameflow {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
namespace num = platform::system::num;

bool Achievement::disconnected = false;
std::vector<Dynamic> Achievement::achievements;
std::shared_ptr<server::RESTClient> Achievement::grantClient;
std::shared_ptr<ui::hud::AchievementWindow> Achievement::achievementWin;
std::optional<Achievement::Grant> Achievement::pendingGrant;
std::deque<Achievement::Grant> Achievement::queue;
std::shared_ptr<platform::app::Timer> Achievement::timer;

namespace {

void stopGrantTimer() {
  if (Achievement::timer) Achievement::timer->stop();
  Achievement::timer = nullptr;
}

// Returns the shared state to its starting point. Client and window must end up null, because the
// constructor creates them only when they are missing.
void resetAchievementStatics() {
  Achievement::disconnected = false;
  Achievement::achievements.clear();
  if (Achievement::grantClient) Achievement::grantClient->cleanup();
  Achievement::grantClient = nullptr;
  Achievement::achievementWin = nullptr;
  Achievement::pendingGrant.reset();
  Achievement::queue.clear();
  stopGrantTimer();
}
const platform::system::ResetRegistration resetOfAchievement{"logic::gameflow::Achievement", &resetAchievementStatics};

// The id a block grants: its whole part, or none for a missing or non-finite one.
std::optional<std::int32_t> achievementGrantId(const Dynamic& aid) {
  // The finite test keeps NaN and infinity away from the integer conversion.
  if (!aid.isNumber() || !std::isfinite(aid.toNumber())) return std::nullopt;
  return num::toInt(aid.toNumber());
}

}  // namespace

Achievement::Achievement(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Achievement", .iconName = "award.png", .inputNames = {"grant"},
                     .outputNames = {"out"}}) {
  // The first block built creates the shared window, later ones reuse it. It comes before
  // serializable because the setters pass their values on only when a window exists.
  if (!achievementWin)
    achievementWin =
        std::make_shared<ui::hud::AchievementWindow>(*ui::hud::UITheme::palette(ui::hud::UITheme::ZEMBRIX));
  serializable(record, {"fade", "theme", "xPos", "yPos", "aid"});
  if (!grantClient) {
    const auto world = game::World::_instance;
    grantClient = std::make_shared<server::RESTClient>("achievement", world ? world->id : 0);
    grantClient->alwaysOnline = true;
    // Plain listeners on class-wide handlers: they outlive any one block.
    grantClient->addEventListener(server::RESTClientEvent::SUCCESS, Listener([](Event& e) { grantHandler(e); }));
    grantClient->addEventListener(server::RESTClientEvent::FAILURE, Listener([](Event&) { failHandler(); }));
  }
}

std::string Achievement::achievementIconPath(std::int32_t id) {
  const auto world = game::World::get_instance();
  std::string url = model::User::assetPath(world->authorId, world->id) + "a" + std::to_string(id) + ".png";
  // Id 7 gives "a7.png" when bundled, and "a7.png?v=" plus the stamp otherwise.
  if (!RunState::bundled)
    url += "?v=" + platform::system::num::numberToString(platform::system::Clock::stamp());
  return url;
}

const NodePropertyTable& Achievement::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Achievement>(Node::baseProperties())
          .accessor("fade", [](Achievement&) { return Dynamic(get_fade()); }, [](Achievement&, const Dynamic&) {})
          .accessor("theme", &Achievement::get_theme, &Achievement::set_theme)
          .accessor("xPos", &Achievement::get_xPos, &Achievement::set_xPos)
          .accessor("yPos", &Achievement::get_yPos, &Achievement::set_yPos)
          .accessor("aid", &Achievement::get_aid, &Achievement::set_aid)
          .table();
  return table;
}

// --- settings ---

Dynamic Achievement::set_aid(const Dynamic& value) {
  // The block keeps the value exactly as given, while the window gets a whole id, or 0 when there
  // is none.
  aid = value;
  if (achievementWin) achievementWin->set_aid(achievementGrantId(value).value_or(0));
  return aid;
}

Dynamic Achievement::set_xPos(const Dynamic& value) {
  // The window belongs to all blocks, so its position is not private to this one.
  return placeWindow(xPos, value, achievementWin ? &achievementWin->xPos : nullptr);
}

Dynamic Achievement::set_yPos(const Dynamic& value) {
  return placeWindow(yPos, value, achievementWin ? &achievementWin->yPos : nullptr);
}

std::optional<std::string> Achievement::set_theme(const std::optional<std::string>& name) {
  return themeWindow(theme, name, achievementWin.get());
}

void Achievement::validate() {
  if (disconnected) errorMessage = "Achievement updates were disabled by opening the editor.";
}

void Achievement::reset(bool flag) {
  // Resetting one block discards the waiting grants of every block, since queue, timer and
  // pendingGrant are shared. The disconnected flag is left as it is.
  stopGrantTimer();
  queue.clear();
  pendingGrant.reset();
  if (achievementWin && achievementWin->get_isOpen()) achievementWin->hide();
  Node::reset(flag);
}

// --- signals ---

void Achievement::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  // Only the trigger input is blocked. Deferred signals still pass, so a grant already confirmed
  // can fire "out". The return comes before Node::evaluate, so no endProfile is needed.
  if (disconnected && index == 0) {
    traceDisconnected("Achievement");
    return;
  }
  Node::evaluate(entity, index, num, str, list);
  TRACE("evaluate Achievement - i:" + std::to_string(index) + " aid:" + aid.toText());
  switch (index) {
    case 0: {
      const auto id = achievementGrantId(aid);
      // Ids start at 1: a value of 0.5 has the whole part 0 and is refused.
      if (!id || *id < 1) {
        TRACE("Invalid Achievement id, ignoring:" + aid.toText());
        break;
      }
      request(entity, *id, false);
      break;
    }
    // Returns directly because evaluateOutputs takes the place of the endProfile call below.
    case GRANT_CONFIRMED: evaluateOutputs(entity, 0, num, str, list); return;
    // The deferred number carries the queued id, which may differ from the block's present aid.
    case NEXT_QUEUED: request(entity, intOf(num), true); break;
    default: TRACE("ERROR: Achievement has no input " + std::to_string(index) + "; skipped");
  }
  endProfile();
}

void Achievement::request(const EntityPtr& entity, std::int32_t id, bool fromQueue) {
  // shared_from_this needs the block to be owned by a shared_ptr already. The weak pointer lets a
  // block be destroyed while its grant waits.
  const std::weak_ptr<Achievement> self = std::static_pointer_cast<Achievement>(shared_from_this());
  // pendingGrant stays set after the reply until the timer clears it, so triggers during the delay
  // are queued too.
  if (pendingGrant) {
    if (fromQueue) {
      TRACE("ERROR: achievement '" + std::to_string(id) + "' grant queued *while processing queued grant*");
    } else {
      TRACE("WARN: achievement '" + std::to_string(id) + "' grant queued from trigger...");
      bool duplicate = false;
      for (const auto& waiting : queue)
        if (waiting.aid == id) {
          TRACE("!! refusing to queue up duplicate achievement req!");
          duplicate = true;
        }
      if (duplicate) return;
    }
    queue.push_front(Grant{id, entity, self});
    return;
  }
  grantAchievement(id);
  pendingGrant = Grant{id, entity, self};
}

void Achievement::grantAchievement(std::int32_t id) {
  platform::net::URLVariables form;
  // x is the achievement id; z is a check value computed from the user id and that same id.
  form.set("x", std::to_string(id));
  form.set("z", ui::hud::LeaderboardWindow::checkField(model::User::id, id));
  if (grantClient) grantClient->invoke("grant", Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

// --- replies and the delay ---

bool Achievement::validReply(const Dynamic& reply) {
  const Dynamic id = reply.field("id");
  // Zero and negative ids are valid replies too; grantHandler treats them as not granted.
  return reply.isObject() && id.isNumber() && std::isfinite(id.toNumber());
}

void Achievement::grantHandler(Event& event) {
  const auto* result = dynamic_cast<server::RESTClientEvent*>(&event);
  const Dynamic reply = result ? result->response : Dynamic();
  if (!validReply(reply)) {
    TRACE("ERROR! achievement grant reply has no numeric \"id\"; handled as a failure");
    failHandler();
    return;
  }
  if (!pendingGrant) {
    // Reached, for example, when a reset cleared the pending grant before its reply came.
    TRACE("ERROR! no pending grant request found for response!");
  } else if (reply.field("id").toNumber() > 0) {
    const Grant& done = *pendingGrant;
    const auto entity = done.entity.lock();
    const auto node = done.node.lock();
    // "out" gets the id that was requested, not the one in the reply. The window below is told
    // even when the entity or block is gone.
    if (entity && node)
      node->defer(entity, GRANT_CONFIRMED, static_cast<double>(done.aid));
    else
      TRACE("achievement granted for an entity or block that is gone; nothing fires");
    if (achievementWin)
      achievementWin->granted(Dynamic::record({{"label", reply.field("name")},
                                               {"info", reply.field("info")},
                                               {"icon", reply.field("icon").isTrue()},
                                               {"id", num::toInt(reply.field("id").toNumber())}}));
  }
  // pendingGrant is deliberately still set here; processQueue clears it 10 seconds later, which
  // keeps grants apart.
  startTimer();
}

void Achievement::failHandler() {
  // A failed grant is not sent again: the tick clears it and moves on to the next in the queue.
  TRACE("ERROR! achievement communication failed.");
  startTimer();
}

void Achievement::startTimer() {
  // A second reply must not leave the first timer ticking for ever.
  stopGrantTimer();
  timer = std::make_shared<platform::app::Timer>(GRANT_DELAY_MILLIS);
  timer->addEventListener(platform::app::TimerEvent::TIMER, Listener([](Event&) { processQueue(); }));
  timer->start();
}

void Achievement::processQueue() {
  // The timer is left running, so a later tick tries again. With an empty queue there is nothing
  // to hold back, and the pending grant is cleared even under an open window.
  if (achievementWin && achievementWin->get_isOpen() && !queue.empty()) {
    TRACE("[!] No new achievements while one is displaying...");
    return;
  }
  TRACE("process queue...");
  const auto keep = timer;  // alive to the end of its own tick
  stopGrantTimer();
  // Must be cleared before the deferred signal arrives, or request would find a grant pending and
  // queue the id again.
  pendingGrant.reset();
  while (!queue.empty()) {
    // Copied because pop_back destroys the element. If 5 and then 7 were queued, the deque holds
    // 7, 5 and the back yields 5 first.
    const Grant next = queue.back();
    queue.pop_back();
    const auto entity = next.entity.lock();
    const auto node = next.node.lock();
    // The loop goes straight on to the next entry, so a dead one costs no extra delay.
    if (!entity || !node || node->get_cleaned()) {
      TRACE("queued achievement '" + std::to_string(next.aid) + "' dropped: its entity or block is gone");
      continue;
    }
    TRACE("...found queued achievement '" + std::to_string(next.aid) + "', process next frame...");
    node->defer(entity, NEXT_QUEUED, static_cast<double>(next.aid));
    // One grant per tick; the reply to it starts the timer for the one after.
    return;
  }
  TRACE("achievement queue empty, we're done");
}

}  // namespace logic::gameflow
