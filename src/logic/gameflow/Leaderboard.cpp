/*
 * Carries scores between the signal graph and a remote leaderboard, with one window and one set of
 * request slots shared by the blocks. An input signal is either answered from the window's rows or
 * sent out as a request, with the asking entity noted in pendingSet or pendingGet. The reply
 * reaches setHandler, getHandler or failHandler, which empties the slot and defers a signal with a
 * negative index; evaluate() turns that into an output. A slot must be filled by the time its
 * reply comes, or no signal follows.
 */
#include "logic/gameflow/Leaderboard.hpp"

#include <algorithm>
#include <cmath>

#include "core/Entity.hpp"
#include "game/World.hpp"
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

REGISTER_NODE("logic.gameflow.Leaderboard", logic::gameflow::Leaderboard);

namespace logic::gameflow {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
namespace num = platform::system::num;

bool Leaderboard::disconnected = false;
std::shared_ptr<ui::hud::LeaderboardWindow> Leaderboard::lbWindow;
double Leaderboard::lastSet = 0;
std::optional<std::int32_t> Leaderboard::lastScore;
std::optional<std::int32_t> Leaderboard::pendingScore;
std::optional<Leaderboard::PendingSet> Leaderboard::queuedSet;
std::shared_ptr<platform::app::Timer> Leaderboard::queuedTimer;
std::optional<Leaderboard::PendingSet> Leaderboard::pendingSet;
std::optional<Leaderboard::PendingGet> Leaderboard::pendingGet;

namespace {

// Puts the class-wide state back to its initial values. The timer is stopped before its pointer is
// dropped, so a delay already running does not end in the cleared state. With lbWindow null, the
// next block constructed makes a new window.
void resetLeaderboardStatics() {
  Leaderboard::disconnected = false;
  Leaderboard::lbWindow = nullptr;
  Leaderboard::lastSet = 0;
  Leaderboard::lastScore.reset();
  Leaderboard::pendingScore.reset();
  Leaderboard::queuedSet.reset();
  if (Leaderboard::queuedTimer) Leaderboard::queuedTimer->stop();
  Leaderboard::queuedTimer = nullptr;
  Leaderboard::pendingSet.reset();
  Leaderboard::pendingGet.reset();
}
const platform::system::ResetRegistration resetOfLeaderboard{"logic::gameflow::Leaderboard", &resetLeaderboardStatics};

double leaderboardNow() { return platform::system::Clock::stamp(); }

std::string leaderboardNumText(const SignalNum& num) { return num ? num::numberToString(*num) : std::string("null"); }

}  // namespace

Leaderboard::Leaderboard(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Leaderboard",
                     .iconName = "crown_gold.png",
                     .inputCount = 4,
                     .outputCount = 5,
                     .inputNames = {"score", "get", "show", "hide"},
                     .outputNames = {"score", "get", "show", "hide", "failed"},
                     .inputTypes = {2, 2, 2, 2},
                     .outputTypes = {2, 4, 2, 2, 2}}) {
  // The first block makes the window and later ones share it. This comes before the settings are
  // read because set_reverse and set_fade store their value on the window alone; without one the
  // value would be lost.
  if (!lbWindow) lbWindow = ui::hud::LeaderboardWindow::create(*ui::hud::UITheme::palette(ui::hud::UITheme::ZEMBRIX));
  serializable(record, {"reverse", "fade", "theme", "xPos", "yPos", "mpp"});
  const auto world = game::World::_instance;
  const std::int32_t gameId = world ? world->id : 0;
  // Posting and fetching have a client each, so a FAILURE event already tells which kind of
  // request failed and failHandler can empty the right slot.
  setClient = std::make_shared<server::RESTClient>("leaderboard", gameId);
  getClient = std::make_shared<server::RESTClient>("leaderboard", gameId);
  for (const auto& client : {setClient, getClient}) {
    client->verbose = true;
    client->alwaysOnline = true;
  }
  // The listeners hold a bare `this`, so they must be unhooked before the block is gone; the
  // destructor does that first.
  clientListeners.add(*setClient, server::RESTClientEvent::SUCCESS, Listener([this](Event& e) { setHandler(e); }));
  clientListeners.add(*setClient, server::RESTClientEvent::FAILURE, Listener([this](Event&) { failHandler(true); }));
  clientListeners.add(*getClient, server::RESTClientEvent::SUCCESS, Listener([this](Event& e) { getHandler(e); }));
  clientListeners.add(*getClient, server::RESTClientEvent::FAILURE, Listener([this](Event&) { failHandler(false); }));
}

Leaderboard::~Leaderboard() {
  clientListeners.clear();
  // A reply still on its way reaches nobody.
  if (setClient) setClient->cleanup();
  if (getClient) getClient->cleanup();
}

const NodePropertyTable& Leaderboard::properties() const {
  // Built once and shared by the blocks. Values go through the setters rather than straight into
  // members, so a loaded setting also reaches the window.
  static const NodePropertyTable table =
      PropertyTable<Leaderboard>(Node::baseProperties())
          .accessor("reverse", [](Leaderboard& b) { return Dynamic(b.get_reverse()); },
                    [](Leaderboard& b, const Dynamic& v) { b.set_reverse(savedFlag(v)); })
          .accessor("fade", [](Leaderboard& b) { return Dynamic(b.get_fade()); },
                    [](Leaderboard& b, const Dynamic& v) { b.set_fade(savedFlag(v)); })
          .accessor("theme", &Leaderboard::get_theme, &Leaderboard::set_theme)
          .accessor("xPos", &Leaderboard::get_xPos, &Leaderboard::set_xPos)
          .accessor("yPos", &Leaderboard::get_yPos, &Leaderboard::set_yPos)
          .accessor("mpp", &Leaderboard::get_mpp, &Leaderboard::set_mpp)
          .table();
  return table;
}

// --- settings ---

bool Leaderboard::get_reverse() const { return lbWindow && lbWindow->reverse; }

bool Leaderboard::set_reverse(bool value) {
  if (!lbWindow) return value;
  // Rows fetched in the other order no longer fit, so the next "get" or "show" must fetch again.
  // set_fade leaves this flag alone, since it changes only how the same rows are drawn.
  lbWindow->dirty = true;
  lbWindow->reverse = value;
  lbWindow->needsRedraw = true;
  return value;
}

bool Leaderboard::get_fade() const { return lbWindow && lbWindow->fade; }

bool Leaderboard::set_fade(bool value) {
  if (!lbWindow) return value;
  lbWindow->fade = value;
  lbWindow->needsRedraw = true;
  return value;
}

std::optional<std::string> Leaderboard::set_theme(const std::optional<std::string>& name) {
  return themeWindow(theme, name, lbWindow.get());
}

Dynamic Leaderboard::set_xPos(const Dynamic& value) {
  return placeWindow(xPos, value, lbWindow ? &lbWindow->xPos : nullptr);
}

Dynamic Leaderboard::set_yPos(const Dynamic& value) {
  return placeWindow(yPos, value, lbWindow ? &lbWindow->yPos : nullptr);
}

std::int32_t Leaderboard::set_mpp(std::int32_t value) {
  // 20 is kept as 12 and 1 as 3. A value that ends up equal to the present one leaves the window
  // untouched.
  const std::int32_t kept = std::clamp(value, 3, 12);
  if (kept != mpp) {
    mpp = kept;
    if (lbWindow) {
      lbWindow->set_maxPerPage(kept);
      lbWindow->needsRedraw = true;
    }
  }
  return mpp;
}

void Leaderboard::validate() {
  if (disconnected) errorMessage = "Leaderboard updates were disabled by opening the editor.";
}

void Leaderboard::reset(bool flag) {
  // Only the window closes here; the shared request slots, the queued score and its timer outlive
  // a block's reset.
  if (lbWindow && lbWindow->get_isOpen()) lbWindow->hide();
  Node::reset(flag);
}

// --- requests ---

void Leaderboard::fetchNewScores() {
  getClient->invoke("fetch", Dynamic::record({{"offset", 0}, {"count", FETCH_COUNT}, {"reverse", get_reverse()}}));
  // The age of the rows counts from the moment of asking, not from the arrival of the reply.
  if (lbWindow) lbWindow->fetchedAt = leaderboardNow();
}

void Leaderboard::postScore(std::int32_t score) {
  // The window's rows may lack this score from now on, so they count as outdated. lastScore and
  // lastSet are noted at sending, which lets evaluateScore refuse repeats and hold back further
  // posts while the reply is still on its way.
  if (lbWindow) lbWindow->dirty = true;
  lastScore = score;
  lastSet = leaderboardNow();
  platform::net::URLVariables form;
  form.set("x", std::to_string(score));
  form.set("z", ui::hud::LeaderboardWindow::checkField(model::User::id, score));
  form.set("r", get_reverse() ? "true" : "false");
  setClient->invoke("score", Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

void Leaderboard::queueTimeout() {
  // Cleared first, so that a score queued after this starts a timer of its own. The listener's
  // local copy keeps the timer object alive meanwhile.
  queuedTimer = nullptr;
  if (!queuedSet) {
    TRACE("Timeout hit, but no score is queued");
    return;
  }
  TRACE("Timeout hit, post queued score:" + std::to_string(queuedSet->score));
  if (pendingSet) TRACE("WARN: overwriting previous pending score set!");
  // The post confirms the score that actually goes out, for the entity that sent it.
  pendingSet = queuedSet;
  // The slot is emptied before posting, so the same score cannot go out a second time from the
  // queue; pendingSet carries it from here.
  queuedSet.reset();
  postScore(pendingSet->score);
}

// --- signals ---

void Leaderboard::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  // Disconnection blocks input 0 alone. The confirmation of a post sent earlier comes in as
  // SCORE_CONFIRMED and still passes.
  if (disconnected && index == 0) {
    traceDisconnected("Leaderboard");
    return;
  }
  Node::evaluate(entity, index, num, str, list);
  TRACE("evaluate Leaderboard - i:" + std::to_string(index) + " num:" + leaderboardNumText(num) +
        " str:" + str.value_or("null") + " list:" + (list ? std::to_string(list->size()) + " items" : "null") +
        " e:" + (entity ? entity->toString() : std::string("null")));
  const double now = leaderboardNow();
  switch (index) {
    case 0: evaluateScore(entity, num); return;
    case 1: evaluateGet(entity); return;
    case 2:
      // Rows fetched at second 100 are shown directly at second 130, but at second 160 their age
      // is 60, no longer below MAX_LB_AGE, and they are fetched anew.
      if (lbWindow && !lbWindow->dirty && now - lbWindow->fetchedAt < MAX_LB_AGE) {
        TRACE("Leaderboard data is fresh, display...");
        lbWindow->show();
        evaluateOutputs(entity, 2, num, str, list);
      } else {
        TRACE("Leaderboard data is stale, refresh before display...");
        fetchNewScores();
        // The `show` flag makes getHandler open the window and answer with SCORES_FOR_SHOW instead
        // of SCORES_FOR_GET. No output fires in this evaluation, so the profile is closed by hand.
        pendingGet = PendingGet{entity, true};
        endProfile();
      }
      return;
    case 3:
      if (lbWindow) lbWindow->hide();
      evaluateOutputs(entity, 3, num, str, list);
      return;
    // From here on the indices are the block's own deferred signals, not inputs: -1 leads to
    // output 0, -2 to output 1, -3 to output 2 and -4 to output 4.
    case SCORE_CONFIRMED: evaluateOutputs(entity, 0, num, str, list); return;
    case SCORES_FOR_GET:
      // The player's own scores leave through output 0 before the whole list leaves through output
      // 1.
      fireOwnScores(entity, list);
      evaluateOutputs(entity, 1, num, str, list);
      return;
    case SCORES_FOR_SHOW: evaluateOutputs(entity, 2, 1.0, std::nullopt, nullptr); return;
    case REQUEST_FAILED:
      TRACE("leaderboard server communication failure...");
      evaluateOutputs(entity, 4, num, str, list);
      return;
    default:
      TRACE("ERROR: Leaderboard has no input " + std::to_string(index) + "; skipped");
      endProfile();
  }
}

// Sorts a score into one of five cases, tested in this order: stashed while signed out, ignored as
// equal to the last post, ignored as worse, queued within the delay, or posted. With `reverse` on,
// lower is better: after a post of 50, a 60 is ignored and a 40 goes on. No output fires here;
// output 0 follows once the server has confirmed.
void Leaderboard::evaluateScore(const EntityPtr& entity, const SignalNum& num) {
  if (!num || !std::isfinite(*num)) {
    TRACE("ERROR: Leaderboard score is no finite number (" + leaderboardNumText(num) + "); ignored");
    endProfile();
    return;
  }
  const std::int32_t score = intOf(num);
  // An id below 1 means nobody is signed in. The score is then kept only in pendingScore and
  // nothing is sent.
  if (model::User::id < 1) {
    if (!pendingScore || score > *pendingScore) {
      pendingScore = score;
      TRACE("stash new pending score:" + std::to_string(score));
    }
  } else if (lastScore && score == *lastScore) {
    TRACE("Ignore request to resend stale score");
  } else if (lastScore && (get_reverse() ? score > *lastScore : score < *lastScore)) {
    // Before any post there is nothing to be worse than, in either order.
    TRACE("Ignore request to send worse score");
  } else if (const double since = leaderboardNow() - lastSet; since < MIN_REQ_DELAY) {
    // A later score replaces the waiting one without restarting the timer. After a post at second
    // 0, a score at second 10 starts the 30-second timer; one at second 20 takes its place and
    // goes out at second 40.
    queuedSet = PendingSet{entity, score};
    if (!queuedTimer || !queuedTimer->get_running()) {
      TRACE("Queue up score within delay window (" + num::numberToString(since) + ")");
      queuedTimer = std::make_shared<platform::app::Timer>(MIN_REQ_DELAY * 1000, 1);
      // The static timer owns this listener, so a strong pointer would keep the block alive until
      // the tick, and a bare one could dangle. The block must itself be owned by a shared_ptr for
      // shared_from_this() to work.
      const std::weak_ptr<Leaderboard> weak = std::static_pointer_cast<Leaderboard>(shared_from_this());
      queuedTimer->addEventListener(platform::app::TimerEvent::TIMER, Listener([weak](Event&) {
                                      const auto keep = queuedTimer;  // alive to the end of its own tick
                                      if (const auto self = weak.lock()) {
                                        self->queueTimeout();
                                      } else {
                                        TRACE("ERROR: the queued score's block is gone; the score is dropped");
                                        queuedTimer = nullptr;
                                        queuedSet.reset();
                                      }
                                    }));
      queuedTimer->start();
    } else {
      TRACE("Update queued score...");
    }
  } else {
    if (pendingSet) TRACE("WARN: overwriting previous pending score set!");
    // Filled before the post goes out, because setHandler and failHandler look here to learn which
    // entity to answer.
    pendingSet = PendingSet{entity, score};
    postScore(score);
  }
  endProfile();
}

void Leaderboard::evaluateGet(const EntityPtr& entity) {
  // The same freshness test as for "show", with one more condition: the window must already hold a
  // list to build the texts from. In that case the answer fires within this evaluation, with no
  // request and no deferred signal.
  if (lbWindow && lbWindow->data.isList() && !lbWindow->dirty && leaderboardNow() - lbWindow->fetchedAt < MAX_LB_AGE) {
    TRACE("Ignore request to refresh clean lb data");
    const auto texts = scoreTexts(lbWindow->data);
    fireOwnScores(entity, texts);
    evaluateOutputs(entity, 1, std::nullopt, std::nullopt, texts);
    return;
  }
  fetchNewScores();
  pendingGet = PendingGet{entity, false};
  endProfile();
}

// Splits each text the way scoreTexts joined it, so the two must change together. With no user
// name or no list, nothing fires.
void Leaderboard::fireOwnScores(const EntityPtr& entity, const Dynamic::ListPtr& texts) {
  const std::string& me = model::User::username;
  if (me.empty() || !texts) return;
  // A receiver may change the list in place: read its length afresh at every step.
  for (std::size_t k = 0; k < texts->size(); ++k) {
    const Dynamic& item = (*texts)[k];
    // Copied out of the list, because `item` may dangle once evaluateOutputs has let a receiver
    // change the list.
    const std::string text = item.isText() ? item.asText() : item.toText();
    // The last blank separates the score, since a user name may hold blanks itself: "red fox 120"
    // gives user "red fox" and score 120. A text without a blank gets an empty user, which never
    // equals the non-empty `me`.
    const std::size_t blank = text.rfind(' ');
    const std::string user = blank == std::string::npos ? std::string() : text.substr(0, blank);
    if (user != me) continue;
    const auto score = num::parseInt(blank == std::string::npos ? text : text.substr(blank + 1));
    if (!score) {
      TRACE("ERROR: leaderboard row without a score: " + text);
      // One unreadable row is skipped, and the rows after it still get their turn.
      continue;
    }
    evaluateOutputs(entity, 0, static_cast<double>(*score), std::nullopt, nullptr);
  }
}

Dynamic::ListPtr Leaderboard::scoreTexts(const Dynamic& rows) {
  // A new list on each call, so a receiver that edits it in place does not alter the window's
  // rows.
  auto texts = Dynamic::list().asList();
  for (std::size_t k = 0; k < rows.length(); ++k) {
    const Dynamic row = rows.at(k);
    const Dynamic user = row.field("user");
    const std::string name = user.isText() ? user.asText() : user.toText();
    texts->push_back(name + " " + num::numberToString(row.field("score").toNumber()));
  }
  return texts;
}

// One bad row refuses the whole reply, while an empty list passes. scoreTexts and the window can
// therefore count on both fields being there.
bool Leaderboard::validRows(const Dynamic& reply) {
  if (!reply.isList()) return false;
  for (std::size_t k = 0; k < reply.length(); ++k) {
    const Dynamic row = reply.at(k);
    const Dynamic score = row.field("score");
    if (!row.isObject() || !row.field("user").isText() || !score.isNumber() || !std::isfinite(score.toNumber()))
      return false;
  }
  return true;
}

// --- replies ---

void Leaderboard::setHandler(Event&) {
  if (!pendingSet) {
    TRACE("ERROR! no pending set request found for response!");
    return;
  }
  // Copied before the slot is emptied, because the entity and score are still needed below.
  const PendingSet done = *pendingSet;
  pendingSet.reset();
  if (const auto entity = done.entity.lock())
    defer(entity, SCORE_CONFIRMED, static_cast<double>(done.score));
  else
    TRACE("score confirmed for an entity that is gone; nothing fires");
  // This refresh sets no pendingGet, so if no other fetch is waiting, getHandler just redraws the
  // open window and no output fires.
  if (lbWindow && lbWindow->get_isOpen()) fetchNewScores();
}

void Leaderboard::getHandler(Event& event) {
  // An event of another type leaves `reply` null, which validRows refuses, so it takes the failure
  // path too.
  const auto* result = dynamic_cast<server::RESTClientEvent*>(&event);
  const Dynamic reply = result ? result->response : Dynamic();
  if (!validRows(reply)) {
    TRACE("ERROR! leaderboard fetch reply is not a list of rows with \"user\" and \"score\"; handled as a failure");
    // Handled like a failed fetch, so that pendingGet is emptied and the asking entity gets its
    // "failed" output instead of waiting on.
    failHandler(false);
    return;
  }
  if (!lbWindow) return;
  // The window takes the rows first, since the texts below are built from its copy.
  lbWindow->set_data(reply);
  const auto texts = scoreTexts(lbWindow->data);
  if (!pendingGet) {
    if (lbWindow->get_isOpen()) lbWindow->show();  // a refresh of the open window
    return;
  }
  const PendingGet done = *pendingGet;
  pendingGet.reset();
  if (const auto entity = done.entity.lock())
    defer(entity, done.show ? SCORES_FOR_SHOW : SCORES_FOR_GET, 0.0, std::nullopt, texts);
  else
    TRACE("scores fetched for an entity that is gone; nothing fires");
  if (done.show || lbWindow->get_isOpen()) lbWindow->show();
  // The rows now match the server's answer, so further "get" and "show" signals can be served from
  // the window until they reach MAX_LB_AGE.
  lbWindow->dirty = false;
}

// Empties only the slot of the client that failed; a request of the other kind goes on waiting.
// With nothing in that slot there is nobody to tell, and the method ends after its trace.
void Leaderboard::failHandler(bool forSet) {
  TRACE("ERROR! leaderboard communication failed.");
  std::weak_ptr<core::Entity> asked;
  if (forSet && pendingSet) {
    asked = pendingSet->entity;
    pendingSet.reset();
  } else if (!forSet && pendingGet) {
    asked = pendingGet->entity;
    pendingGet.reset();
  } else {
    return;
  }
  if (const auto entity = asked.lock())
    defer(entity, REQUEST_FAILED, 1.0);
  else
    TRACE("the failed request's entity is gone; nothing fires");
}

}  // namespace logic::gameflow
