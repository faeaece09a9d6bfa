/*
 * Runs the Chipmunk space behind a Space and turns its contact callbacks into listener events.
 * During cpSpaceStep, onBegin and onSeparate keep a Contact per accepted arbiter, grouped by body
 * pair, and queue events, while onPreSolve settles friction, elasticity and the pre-handlers'
 * answers. After the solver has finished, step polls the bodies for sleep changes, queues ongoing
 * events and dispatches the whole queue. Exceptions raised inside callbacks wait in pendingError
 * and leave through step. Listener lists stay fixed while a step runs and are rebuilt when it
 * ends.
 */
#include "platform/physics/Engine.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/RollingFriction.hpp"

namespace platform::physics::detail {

// Stamp shared by all worlds: a contact or world holding a different value recomputes its mixed
// material values.
std::uint64_t materialEpoch = 1;

std::uint64_t nextId() {
  // The first id is 1. All callers draw from this one sequence, and pairFor relies on ids being
  // distinct to order two bodies.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

namespace {

World& worldFrom(cpSpace* space) { return *static_cast<World*>(cpSpaceGetUserData(space)); }

bool kindMatches(InteractionType type, ArbiterType kind) {
  switch (type) {
    case InteractionType::COLLISION: return kind == ArbiterType::COLLISION;
    case InteractionType::SENSOR: return kind == ArbiterType::SENSOR;
    case InteractionType::FLUID: return kind == ArbiterType::FLUID;
    case InteractionType::ANY: return true;
  }
  return false;
}

// NaN becomes 0 and an infinity becomes the limit with its sign. The limit must not be negative,
// as std::clamp needs ordered bounds.
double clampAbs(double v, double limit) { return std::isnan(v) ? 0.0 : std::clamp(v, -limit, limit); }

}  // namespace

World::World(Space& owner) : space(owner), cp(cpSpaceNew()) {
  // The static callbacks get back to this World through the space's user data, so it must be set
  // before any step.
  cpSpaceSetUserData(cp, this);
  cpSpaceSetIterations(cp, 10);
  cpSpaceSetSleepTimeThreshold(cp, 0.5);
  cpSpaceSetIdleSpeedThreshold(cp, 0.0);  // the engine's rule: the speed gravity adds in one step
  cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(cp);
  handler->beginFunc = onBegin;
  handler->preSolveFunc = onPreSolve;
  handler->separateFunc = onSeparate;
  // Belongs to no body and is never added to the space here, so the destructor frees it on its
  // own.
  queryBox = cpBoxShapeNew(nullptr, 1.0, 1.0, 0.0);
}

World::~World() {
  cpShapeFree(queryBox);
  cpSpaceFree(cp);
}

// ---- contacts -------------------------------------------------------------------------------------------------

World::Contact* World::allocContact() {
  if (freeContacts.empty()) return &contactStore.emplace_back();
  // A recycled contact is reset to defaults, so no decision, friction override or list link
  // survives from its previous use.
  Contact* c = freeContacts.back();
  freeContacts.pop_back();
  *c = Contact{};
  return c;
}

void World::freeContact(Contact* c) { freeContacts.push_back(c); }

World::PairState& World::pairFor(Body* a, Body* b) {
  // Ordering by id makes (a, b) and (b, a) share one PairState, whichever way round Chipmunk
  // reports the shapes.
  Body* low = a->id_ < b->id_ ? a : b;
  return pairs.obtain(low, low == a ? b : a);
}

// Linear probing from the home slot; an empty slot proves the key absent. The loop ends because
// obtain keeps at least half of the slots empty.
World::PairState* World::PairTable::find(std::uint64_t low, std::uint64_t high) const {
  if (slots_.empty()) return nullptr;
  for (std::size_t i = home(low, high);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& s = slots_[i];
    if (!s.state) return nullptr;
    if (s.low == low && s.high == high) return s.state;
  }
}

// Slots hold pointers to pooled states, so growing the table or shifting slots leaves the
// PairState pointers kept in contacts valid.
World::PairState& World::PairTable::obtain(Body* low, Body* high) {
  if (PairState* found = find(low->id_, high->id_)) return *found;
  // With 64 slots the 32nd pair still fits (32 * 2 = 64), while the 33rd doubles the table first.
  // Growing comes before probing because it changes the home slots.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  PairState* state;
  if (free_.empty()) {
    state = &pool_.emplace_back();
  } else {
    state = free_.back();
    free_.pop_back();
    *state = PairState{};
  }
  state->low = low;
  state->high = high;
  std::size_t i = home(low->id_, high->id_);
  while (slots_[i].state) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = {low->id_, high->id_, state};
  ++count_;
  return *state;
}

void World::PairTable::erase(const PairState& pair) {
  // The ids are read first because they are the key for finding the slot. The state itself is only
  // parked for reuse, and obtain resets it.
  std::uint64_t low = pair.low->id_, high = pair.high->id_;
  std::size_t mask = slots_.size() - 1;
  std::size_t i = home(low, high);
  while (slots_[i].state && !(slots_[i].low == low && slots_[i].high == high)) i = (i + 1) & mask;
  if (!slots_[i].state) return;
  free_.push_back(slots_[i].state);
  slots_[i] = Slot{};
  --count_;
  // Shift the following entries of the probe run back, so lookups never meet a hole inside a run.
  for (std::size_t j = (i + 1) & mask; slots_[j].state; j = (j + 1) & mask) {
    std::size_t want = home(slots_[j].low, slots_[j].high);
    // An entry may fill the hole only if its home does not lie after the hole on the way to the
    // entry, counting round the end of the table. With the hole at 62 and an entry at 1, home 61
    // moves, but home 63 stays, since a lookup from 63 would never reach 62.
    bool movable = i <= j ? (want <= i || want > j) : (want <= i && want > j);
    if (movable) {
      slots_[i] = slots_[j];
      slots_[j] = Slot{};
      i = j;
    }
  }
}

void World::PairTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  // Starting at 64 and doubling keeps the size a power of two, which the masks with size - 1
  // depend on.
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (!s.state) continue;
    std::size_t i = home(s.low, s.high);
    while (slots_[i].state) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }
}

// Elasticity is the mean, so 0.2 and 0.6 give 0.4, while Chipmunk would multiply them to 0.12.
// That difference is why tag compares the two results.
void World::mix(const Shape& a, const Shape& b, double& friction, double& elasticity) {
  friction = a.frictionRoot_ * b.frictionRoot_;
  elasticity = (a.elasticity_ + b.elasticity_) * 0.5;
}

// Builds the listener's view of a contact. With flip, shapes and bodies trade places and the
// normal is negated, so that it still points from shape1 to shape2; the mixed values are symmetric
// and need no turning. The view comes out read-only, so onPreSolve opens it for writing
// afterwards.
void World::fillArbiter(Arbiter& out, const Contact& c, bool flip) {
  const Shape& a = *c.shapeA;
  const Shape& b = *c.shapeB;
  out.type_ = c.kind;
  Shape* s1 = flip ? c.shapeB : c.shapeA;
  Shape* s2 = flip ? c.shapeA : c.shapeB;
  out.shape1_ = s1->shared_from_this();
  out.shape2_ = s2->shared_from_this();
  out.body1_ = s1->body_ ? s1->body_->shared_from_this() : nullptr;
  out.body2_ = s2->body_ ? s2->body_->shared_from_this() : nullptr;
  out.normal_ = flip ? -c.normal : c.normal;
  mix(a, b, out.dynamicFriction_, out.elasticity_);
  out.staticFriction_ = std::sqrt(a.material_->get_staticFriction() * b.material_->get_staticFriction());
  out.rollingFriction_ = std::sqrt(a.material_->get_rollingFriction() * b.material_->get_rollingFriction());
  out.writable_ = false;
  out.changed_ = false;
}

// Accepts or refuses a new touch. Returning cpFalse makes Chipmunk ignore the arbiter until the
// shapes separate, so the filters are asked once per touch. Nothing may be thrown through
// Chipmunk's C frames, hence the catch that stores the first error for step to rethrow.
cpBool World::onBegin(cpArbiter* arb, cpSpace* cpspace, cpDataPointer) {
  World& w = worldFrom(cpspace);
  try {
    CP_ARBITER_GET_SHAPES(arb, ca, cb);
    Shape* sa = static_cast<Shape*>(cpShapeGetUserData(ca));
    Shape* sb = static_cast<Shape*>(cpShapeGetUserData(cb));
    Body* ba = sa->body_;
    Body* bb = sb->body_;
    if (!ba || !bb || (!ba->isDynamic() && !bb->isDynamic())) return cpFalse;
    ArbiterType kind;
    // Sensor outranks fluid and fluid outranks collision: a sensor shape touching a fluid shape is
    // filtered and reported as SENSOR only.
    if (sa->sensor_ || sb->sensor_) {
      if (!sa->filter_->shouldSense(*sb->filter_)) return cpFalse;
      kind = ArbiterType::SENSOR;
    } else if (sa->fluid_ || sb->fluid_) {
      if (!sa->filter_->shouldFlow(*sb->filter_)) return cpFalse;
      kind = ArbiterType::FLUID;
    } else {
      if (!sa->filter_->shouldCollide(*sb->filter_)) return cpFalse;
      kind = ArbiterType::COLLISION;
    }
    Contact* c = w.allocContact();
    c->kind = kind;
    c->shapeA = sa;
    c->shapeB = sb;
    if (kind == ArbiterType::COLLISION) c->normal = fromCp(cpArbiterGetNormal(arb));
    PairState& pair = w.pairFor(ba, bb);
    c->pair = &pair;
    // The contact goes to the head of the pair's doubly linked list, which lets onSeparate unlink
    // it without a search.
    c->next = pair.head;
    if (pair.head) pair.head->prev = c;
    pair.head = c;
    int k = static_cast<int>(kind);
    // Both counts are taken before this contact is added. If a pair already in collision gains a
    // fluid contact, before is 0 but totalBefore is 1: FLUID listeners get a BEGIN, ANY listeners
    // do not.
    int totalBefore = pair.total();
    int before = pair.count[k]++;
    // tag writes through c->arbiter, so this must be set first.
    c->arbiter = arb;
    w.tag(*c);
    if (before == 0 && !w.muted && w.beginCount > 0) {
      w.events.push_back({CbEvent::BEGIN, kind, totalBefore == 0, ba->shared_from_this(), bb->shared_from_this(),
                          sa->shared_from_this(), sb->shared_from_this(), c->normal});
    }
    return cpTrue;
  } catch (...) {
    if (!w.pendingError) w.pendingError = std::current_exception();
    return cpFalse;
  }
}

// Returning cpFalse drops the contact from the solver for this step only; cpArbiterIgnore is what
// makes a refusal last until separation.
cpBool World::onPreSolve(cpArbiter* arb, cpSpace* cpspace, cpDataPointer) {
  // Runs for every touching pair in every step: the common path reads only the arbiter.
  if (reinterpret_cast<std::uintptr_t>(arb->data) & 1) return cpTrue;
  Contact* c = contactOf(arb);
  if (!c) return cpTrue;
  // A material has changed since the last mix, so the cached values are renewed before use.
  if (c->epoch != materialEpoch) {
    mix(*c->shapeA, *c->shapeB, c->mixedFriction, c->mixedElasticity);
    c->epoch = materialEpoch;
  }
  double friction = c->mixedFriction, elasticity = c->mixedElasticity;
  World& w = *static_cast<World*>(cpspace->userData);
  cpBool accept = cpTrue;
  // An earlier ACCEPT still holds: no handler is asked, and the values it set replace the mixed
  // ones, even after a material change.
  if (c->decided) {
    if (c->frictionSet) friction = c->friction;
    if (c->elasticitySet) elasticity = c->elasticity;
  } else if (!w.preListeners.empty() && c->unmatchedVersion != w.listenerVersion) {
    // The handler may read the normal, so it is refreshed and turned to run from shapeA to shapeB
    // before the call.
    if (c->kind == ArbiterType::COLLISION) {
      Vec2 n = fromCp(cpArbiterGetNormal(arb));
      c->normal = cpShapeGetUserData(arb->a) == c->shapeA ? n : -n;
    }
    try {
      Arbiter& view = w.preCallback.arbiter_;
      Body* ba = c->shapeA->body_;
      Body* bb = c->shapeB->body_;
      bool answered = false;
      // When several listeners match, each is called and sees the friction and elasticity left by
      // the one before; the flag of the last one decides.
      PreFlag flag = PreFlag::ACCEPT;
      for (std::size_t i = 0; i < w.preListeners.size(); ++i) {
        PreListener& l = *w.preListeners[i];
        if (l.space_ != &w.space || !kindMatches(l.interactionType_, c->kind)) continue;
        bool forward = l.options1_.matches(ba->cbTypes_) && l.options2_.matches(bb->cbTypes_);
        bool reverse = !forward && l.options1_.matches(bb->cbTypes_) && l.options2_.matches(ba->cbTypes_);
        if (!forward && !reverse) continue;
        PreCallback& cb = w.preCallback;
        cb.listener_ = w.preListeners[i];
        cb.int1_ = (forward ? ba : bb)->shared_from_this();
        cb.int2_ = (forward ? bb : ba)->shared_from_this();
        fillArbiter(view, *c, reverse);
        // Replaces the freshly mixed values from fillArbiter with the current ones, which may
        // include an earlier listener's change.
        view.dynamicFriction_ = friction;
        view.elasticity_ = elasticity;
        view.writable_ = true;
        flag = l.handler_(cb);
        view.writable_ = false;
        if (view.changed_) {
          // Only a real difference is recorded; writing back the same number leaves the contact
          // following its materials.
          if (view.dynamicFriction_ != friction) {
            friction = view.dynamicFriction_;
            c->frictionSet = true;
            c->friction = friction;
          }
          if (view.elasticity_ != elasticity) {
            elasticity = view.elasticity_;
            c->elasticitySet = true;
            c->elasticity = elasticity;
          }
        }
        answered = true;
      }
      if (answered) {
        w.preCallback = PreCallback{};  // drop the references it held
        switch (flag) {
          case PreFlag::ACCEPT:
            c->decided = true;
            // With the answer settled, the fast path may now apply, provided the handler changed
            // nothing.
            w.tag(*c);
            break;
          // Only the stored overrides are dropped; the local friction and elasticity still reach
          // the solver in this step.
          case PreFlag::ACCEPT_ONCE: c->frictionSet = c->elasticitySet = false; break;
          case PreFlag::IGNORE:
            cpArbiterIgnore(arb);
            accept = cpFalse;
            break;
          case PreFlag::IGNORE_ONCE:
            c->frictionSet = c->elasticitySet = false;
            accept = cpFalse;
            break;
        }
      } else {
        // No listener wanted this contact. Remembering the version avoids matching it again until
        // the set of listeners changes.
        c->unmatchedVersion = w.listenerVersion;
        w.tag(*c);
      }
    } catch (...) {
      // accept is still cpTrue here, so a throwing handler leaves the contact solid for this step.
      w.preCallback = PreCallback{};
      if (!w.pendingError) w.pendingError = std::current_exception();
    }
  }
  // Chipmunk computes both fields anew from its shapes each time it updates the arbiter, so they
  // must be written in every step that gets this far.
  arb->u = friction;
  arb->e = elasticity;
  if (c->kind == ArbiterType::COLLISION && !w.onOngoingListeners.empty()) {
    // The engine may swap a pair's shapes between steps; keep the normal pointing from shapeA to shapeB.
    Vec2 n = fromCp(cpArbiterGetNormal(arb));
    c->normal = cpShapeGetUserData(arb->a) == c->shapeA ? n : -n;
  }
  return accept;
}

// Undoes onBegin. Touches that onBegin refused carry no contact and return at once.
void World::onSeparate(cpArbiter* arb, cpSpace* cpspace, cpDataPointer) {
  Contact* c = contactOf(arb);
  if (!c) return;
  // The contact is about to be recycled, so the arbiter must not keep pointing to it.
  cpArbiterSetUserData(arb, nullptr);
  World& w = worldFrom(cpspace);
  PairState* pair = c->pair;
  if (c->prev) c->prev->next = c->next;
  else pair->head = c->next;
  if (c->next) c->next->prev = c->prev;
  int k = static_cast<int>(c->kind);
  // Counted down before the event is built, so that total() == 0 marks the last contact of any
  // kind, the one ANY listeners hear about.
  --pair->count[k];
  if (pair->count[k] == 0 && !w.muted && w.endCount > 0) {
    try {
      Body* ba = c->shapeA->body_;
      Body* bb = c->shapeB->body_;
      w.events.push_back({CbEvent::END, c->kind, pair->total() == 0, ba->shared_from_this(), bb->shared_from_this(),
                          c->shapeA->shared_from_this(), c->shapeB->shared_from_this(), c->normal});
    } catch (...) {
      if (!w.pendingError) w.pendingError = std::current_exception();
    }
  }
  // The event above copies what it needs from the pair and the contact; only then may both be
  // released.
  if (pair->total() == 0) w.pairs.erase(*pair);
  w.freeContact(c);
}

// Stores the contact's address in the arbiter with the low bit as a flag, which alignment keeps
// free. A set bit means Chipmunk's own mixing already gives our result and onPreSolve can return
// at once. Elasticities 0 and 0 qualify (mean 0, product 0); 0.5 and 0.5 do not (0.5 against
// 0.25).
void World::tag(Contact& c) {
  if (c.epoch != materialEpoch) {
    mix(*c.shapeA, *c.shapeB, c.mixedFriction, c.mixedElasticity);
    c.epoch = materialEpoch;
  }
  bool noPreWork = preListeners.empty() || c.decided || c.unmatchedVersion == listenerVersion;
  // The engine multiplies its own elasticities, which are ours only when neither is negative.
  bool engineMixes = noPreWork && !c.frictionSet && !c.elasticitySet && onOngoingListeners.empty() &&
                     c.shapeA->elasticity_ >= 0 && c.shapeB->elasticity_ >= 0 &&
                     c.mixedElasticity == c.shapeA->elasticity_ * c.shapeB->elasticity_;
  c.arbiter->data = reinterpret_cast<cpDataPointer>(reinterpret_cast<std::uintptr_t>(&c) | (engineMixes ? 1u : 0u));
}

// The flag depends on materials and listeners, so step calls this when either stamp has moved;
// otherwise a flagged contact would keep skipping onPreSolve.
void World::retagAll() {
  pairs.forEach([&](PairState& pair) {
    for (Contact* c = pair.head; c; c = c->next) tag(*c);
  });
  taggedEpoch = materialEpoch;
  taggedVersion = listenerVersion;
}

void World::integrateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
  Body* b = static_cast<Body*>(body->userData);
  // Only dynamic bodies are integrated; the others keep the velocity they were given.
  if (b->type_ != BodyType::DYNAMIC) return;
  World& w = *b->space_->world_;
  // A body pushed by a standing force or torque is not idle, however slowly it moves; nor is one that drifts or
  // turns freely, touching nothing: the engine's idle speed is meant for bodies jittering on their supports.
  if (b->force_.x != 0 || b->force_.y != 0 || b->torque_ != 0) {
    // Chipmunk adds dt to the idle time, and minus infinity plus dt never reaches the sleep
    // threshold.
    body->sleeping.idleTime = -INFINITY;
  } else if (!body->arbiterList && (cpvlengthsq(body->v) > kFreeIdleSpeed * kFreeIdleSpeed || std::abs(body->w) > kFreeIdleSpin)) {
    body->sleeping.idleTime = 0;
  }
  double g = b->gravFactor_;
  // Gravity is scaled per body and not divided by mass. With v 10, damping 0.9, gravity 600,
  // factor 0.5, no force and dt 0.01, the result is 9 + 3 = 12.
  double vx = body->v.x * damping + (gravity.x * g + b->force_.x * body->m_inv) * dt;
  double vy = body->v.y * damping + (gravity.y * g + b->force_.y * body->m_inv) * dt;
  double av = body->w * w.angularDamping + b->torque_ * body->i_inv * dt;
  body->v.x = clampAbs(vx, kMaxSpeed);
  body->v.y = clampAbs(vy, kMaxSpeed);
  body->w = clampAbs(av, kMaxAngularSpeed);
}

// ---- bodies ---------------------------------------------------------------------------------------------------

void World::addBody(const std::shared_ptr<Body>& body) {
  cpSpaceAddBody(cp, body->cp_);
  body->space_ = &space;
  for (auto& s : body->shapes_) s->enterSpace(cp);
  body->spaceOrder_ = ++orderCounter;
  body->wasSleeping_ = false;
  body->posCacheStamp_ = timeStamp;
  space.bodies_.push_back(body);
}

void World::removeBody(Body& body) {
  // The space's list may hold the last reference, and erasing it would otherwise destroy the body
  // during this call. The body must belong to this space, as the erase relies on finding it.
  auto keep = body.shared_from_this();
  for (auto& s : body.shapes_) s->leaveSpace(cp);
  body.posCacheValid_ = body.posCacheValid_ && body.type_ == BodyType::STATIC;
  cpSpaceRemoveBody(cp, body.cp_);
  body.space_ = nullptr;
  body.wasSleeping_ = false;
  auto& list = space.bodies_;
  list.erase(std::find(list.begin(), list.end(), keep));
}

// ---- listeners ------------------------------------------------------------------------------------------------

void World::refreshListeners() {
  // The new version makes the next step retag all contacts and offers unmatched ones to the
  // pre-listeners again.
  ++listenerVersion;
  beginCount = endCount = 0;
  for (const auto& l : space.listeners_) {
    if (l->type_ != ListenerType::INTERACTION) continue;
    if (l->event_ == CbEvent::BEGIN) ++beginCount;
    if (l->event_ == CbEvent::END) ++endCount;
  }
  // The lists may be in the middle of a loop, in onPreSolve or dispatch, so rebuilding waits for
  // the guard at the end of step. The counts above are already up to date.
  if (dispatching > 0 || inStep) {
    listenersDirty = true;
    return;
  }
  listenersDirty = false;
  onBeginListeners.clear();
  onOngoingListeners.clear();
  onEndListeners.clear();
  preListeners.clear();
  sleepListeners.clear();
  wakeListeners.clear();
  for (const auto& l : space.listeners_) {
    switch (l->type_) {
      case ListenerType::INTERACTION: {
        auto il = std::static_pointer_cast<InteractionListener>(l);
        if (l->event_ == CbEvent::BEGIN) onBeginListeners.push_back(il);
        else if (l->event_ == CbEvent::ONGOING) onOngoingListeners.push_back(il);
        else onEndListeners.push_back(il);
        break;
      }
      case ListenerType::PRE: preListeners.push_back(std::static_pointer_cast<PreListener>(l)); break;
      case ListenerType::BODY: {
        auto bl = std::static_pointer_cast<BodyListener>(l);
        if (l->event_ == CbEvent::SLEEP) sleepListeners.push_back(bl);
        else wakeListeners.push_back(bl);
        break;
      }
    }
  }
}

// ---- step -----------------------------------------------------------------------------------------------------

void World::step(double dt, int iterations) {
  // Written as a negation so that NaN is refused too.
  if (!(dt > 0) || !std::isfinite(dt)) throw PhysicsError("Error: deltaTime must be strictly positive");
  if (stepping) throw PhysicsError("Error: Space::step cannot be called during a space step");
  if (listenersDirty) refreshListeners();
  // Must follow refreshListeners, which raises the version compared here.
  if (taggedEpoch != materialEpoch || taggedVersion != listenerVersion) retagAll();
  cpSpaceSetIterations(cp, std::clamp(iterations, 1, 1000));
  cpSpaceSetDamping(cp, std::exp(-linearDrag));  // the engine raises it to dt: exp(-drag × dt)
  angularDamping = std::exp(-angularDrag * dt);

  // Restores the state on every way out, including an exception. The flags are cleared before
  // refreshListeners, which would otherwise only postpone the rebuild again.
  struct Guard {
    World& w;
    ~Guard() {
      w.stepping = false;
      w.inStep = false;
      w.dispatching = 0;
      w.events.clear();
      w.bodyEvents.clear();
      if (w.listenersDirty) w.refreshListeners();
    }
  } guard{*this};
  stepping = true;
  inStep = true;
  cpSpaceStep(cp, dt);
  resistRolling(cp);
  inStep = false;
  ++timeStamp;
  elapsed += dt;

  // Sleep changes and ongoing contacts are queued first, so that one dispatch delivers them after
  // the BEGIN and END events of the solver.
  pollBodies();
  if (!onOngoingListeners.empty()) queueOngoing();
  dispatch();
  // Thrown only after all queued events were dispatched, and cleared first so that the next step
  // does not raise it again.
  if (pendingError) {
    auto error = pendingError;
    pendingError = nullptr;
    std::rethrow_exception(error);
  }
}

void World::pollBodies() {
  bool wantSleep = !sleepListeners.empty();
  bool wantWake = !wakeListeners.empty();
  for (const auto& holder : space.bodies_) {
    Body* b = holder.get();
    if (b->type_ == BodyType::STATIC) continue;
    cpBody* body = b->cp_;
    // The negated test also catches NaN, which clampAbs turns into 0.
    if (!(std::abs(body->v.x) <= kMaxSpeed && std::abs(body->v.y) <= kMaxSpeed)) {
      body->v.x = clampAbs(body->v.x, kMaxSpeed);
      body->v.y = clampAbs(body->v.y, kMaxSpeed);
    }
    if (!(std::abs(body->w) <= kMaxAngularSpeed)) body->w = clampAbs(body->w, kMaxAngularSpeed);
    // Chipmunk sets a sleeping root only for bodies that are asleep.
    bool sleeping = body->sleeping.root != nullptr;
    if (sleeping != b->wasSleeping_) {
      b->wasSleeping_ = sleeping;
      if (sleeping) {
        // A sleeper is at rest; the solver's last traces of motion would only surprise a reader.
        body->v = cpvzero;
        body->w = 0;
      }
      if (sleeping ? wantSleep : wantWake) bodyEvents.push_back({sleeping ? CbEvent::SLEEP : CbEvent::WAKE, holder});
    }
  }
}

// Queues one event per kind present in a pair, and only the first is meant for ANY listeners. A
// pair with collision and fluid contacts queues two events, yet an ANY listener hears just the
// collision one. Pairs in which both bodies are static or asleep stay silent.
void World::queueOngoing() {
  pairs.forEach([&](PairState& pair) {
    auto resting = [](const Body* b) { return b->isStatic() || b->isSleeping(); };
    if (resting(pair.low) && resting(pair.high)) return;
    bool first = true;
    for (int k = 0; k < 3; ++k) {
      if (pair.count[k] == 0) continue;
      const Contact* c = pair.head;
      while (c && static_cast<int>(c->kind) != k) c = c->next;
      if (!c) continue;
      events.push_back({CbEvent::ONGOING, c->kind, first, c->shapeA->body_->shared_from_this(),
                        c->shapeB->body_->shared_from_this(), c->shapeA->shared_from_this(),
                        c->shapeB->shared_from_this(), c->normal});
      first = false;
    }
  });
}

void World::dispatch() {
  ++dispatching;
  std::exception_ptr firstError;
  // A handler may cause more events, so the size is read again on each turn and the entry is moved
  // out before the queue can reallocate.
  for (std::size_t i = 0; i < events.size(); ++i) {
    Pending ev = std::move(events[i]);
    try {
      dispatchInteraction(ev);
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
  events.clear();
  for (std::size_t i = 0; i < bodyEvents.size(); ++i) {
    auto [event, body] = std::move(bodyEvents[i]);
    auto& list = event == CbEvent::SLEEP ? sleepListeners : wakeListeners;
    for (std::size_t li = 0; li < list.size(); ++li) {
      auto l = list[li];
      // A listener removed by an earlier handler is still in the list until the step ends, so its
      // space is checked before each call.
      if (l->space_ != &space || !l->options_.matches(body->cbTypes_)) continue;
      bodyCallback.event_ = event;
      bodyCallback.listener_ = l;
      bodyCallback.body_ = body;
      try {
        l->handler_(bodyCallback);
      } catch (...) {
        if (!firstError) firstError = std::current_exception();
      }
    }
  }
  bodyEvents.clear();
  bodyCallback = BodyCallback{};
  --dispatching;
  // An error from the solver phase came earlier and takes precedence.
  if (firstError && !pendingError) pendingError = firstError;
}

void World::dispatchInteraction(Pending& ev) {
  auto& list = ev.event == CbEvent::BEGIN ? onBeginListeners
               : ev.event == CbEvent::END ? onEndListeners
                                          : onOngoingListeners;
  for (std::size_t li = 0; li < list.size(); ++li) {
    auto l = list[li];
    if (l->space_ != &space) continue;
    // ANY listeners follow the pair as a whole and take only events flagged for it; the others
    // compare the kind.
    if (l->interactionType_ == InteractionType::ANY ? !ev.any : !kindMatches(l->interactionType_, ev.kind)) continue;
    bool forward = l->options1_.matches(ev.a->cbTypes_) && l->options2_.matches(ev.b->cbTypes_);
    // Tried only if the forward order fails, so a listener whose options fit both ways is called
    // once, with ev.a as int1.
    bool reverse = !forward && l->options1_.matches(ev.b->cbTypes_) && l->options2_.matches(ev.a->cbTypes_);
    if (!forward && !reverse) continue;

    InteractionCallback& cb = interactionCallback;
    cb.event_ = ev.event;
    cb.listener_ = l;
    cb.int1_ = forward ? ev.a : ev.b;
    cb.int2_ = forward ? ev.b : ev.a;
    cb.arbiters_.clear();
    // A temporary contact rebuilt from the event lets fillArbiter serve it even if the real
    // contact has been recycled.
    Contact first;
    first.kind = ev.kind;
    first.shapeA = ev.shapeA.get();
    first.shapeB = ev.shapeB.get();
    first.normal = ev.normal;
    // The event's own arbiter leads; the other current contacts of the listener's kind follow.
    Arbiter lead;
    fillArbiter(lead, first, ev.a != cb.int1_);
    lead.body1_ = cb.int1_;  // the bodies as they were when the event arose, even if a shape has moved on since
    lead.body2_ = cb.int2_;
    cb.arbiters_.push_back(std::move(lead));
    if (ev.event != CbEvent::END) {
      // The table is keyed by the lower id first. The pair may be gone if a handler separated the
      // bodies, and then the lead arbiter stands alone.
      if (const PairState* pair = pairs.find(std::min(ev.a->id_, ev.b->id_), std::max(ev.a->id_, ev.b->id_))) {
        // A concave shape touches through several of its pieces: each pair of shapes is one arbiter.
        const auto same = [](const Contact& x, const Contact& y) {
          return (x.shapeA == y.shapeA && x.shapeB == y.shapeB) || (x.shapeA == y.shapeB && x.shapeB == y.shapeA);
        };
        for (const Contact* c = pair->head; c; c = c->next) {
          if (same(*c, first)) continue;
          if (!kindMatches(l->interactionType_, c->kind)) continue;
          bool seen = false;
          // Looks back through the contacts already visited, so each shape pair is added at its
          // first occurrence only.
          for (const Contact* d = pair->head; d != c && !seen; d = d->next)
            seen = same(*d, *c) && kindMatches(l->interactionType_, d->kind);
          if (seen) continue;
          Arbiter a;
          fillArbiter(a, *c, c->shapeA->body_ != cb.int1_.get());
          cb.arbiters_.push_back(std::move(a));
        }
      }
    }
    // An exception passes to dispatch, which keeps the first one and goes on with the next event;
    // later listeners of this event are not called.
    l->handler_(cb);
  }
  // The callback object is reused, and without this it would keep bodies and shapes alive until
  // the next event.
  interactionCallback.listener_.reset();
  interactionCallback.int1_.reset();
  interactionCallback.int2_.reset();
  interactionCallback.arbiters_.clear();
}

void World::clearAll() {
  // While muted, contacts that start or end queue no events, so emptying the space sends no END to
  // listeners.
  muted = true;
  for (auto& body : space.bodies_) {
    for (auto& s : body->shapes_) s->leaveSpace(cp);
    cpSpaceRemoveBody(cp, body->cp_);
    body->space_ = nullptr;
    body->wasSleeping_ = false;
    body->posCacheValid_ = body->posCacheValid_ && body->type_ == BodyType::STATIC;
  }
  muted = false;
  // Cleared after the loop, because the list is what keeps the bodies alive while they are being
  // detached.
  space.bodies_.clear();
}

}  // namespace platform::physics::detail
