#pragma once
// Internal to the physics layer: the Chipmunk headers and the per-space engine state. Only the .cpp files of this
// folder include it, so the rest of the system never sees Chipmunk.
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <chipmunk/chipmunk_unsafe.h>
extern "C" {
#include <chipmunk/cpMarch.h>
#include <chipmunk/cpPolyline.h>
}

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "platform/physics/Body.hpp"
#include "platform/physics/Callbacks.hpp"
#include "platform/physics/Limits.hpp"
#include "platform/physics/Listener.hpp"
#include "platform/physics/Space.hpp"

namespace platform::physics::detail {

inline cpVect toCp(Vec2 v) { return cpv(v.x, v.y); }
inline Vec2 fromCp(cpVect v) { return {v.x, v.y}; }

using limits::kMaxAngularSpeed;
using limits::kMaxCoordinate;
using limits::kMaxSpeed;
inline constexpr double kFreeIdleSpeed = 0.2;     // pixels per second below which a body touching nothing may sleep
inline constexpr double kFreeIdleSpin = 0.05;     // radians per second, likewise

std::uint64_t nextId();
// Changes whenever any shape's surface values do, so contacts know when to mix them again.
extern std::uint64_t materialEpoch;

struct World {
  // The bodies of the candidate shapes, each once and in joining order, appended to `output`. Without
  // containment a body counts when `hit` says so for one of its shapes; with it, when every shape of it that
  // the filter lets through is `inside`.
  template <class Hit, class Inside>
  void collectBodies(const std::vector<cpShape*>& candidates, const InteractionFilter* filter, bool containment,
                     Hit&& hit, Inside&& inside, BodyList& output);

  struct PairState;

  // One touching pair of shapes that passed the filters (kept in the engine arbiter's user data).
  struct Contact {
    ArbiterType kind = ArbiterType::COLLISION;
    Shape* shapeA = nullptr;  // engine order; the normal points from A to B
    Shape* shapeB = nullptr;
    Vec2 normal;
    PairState* pair = nullptr;
    Contact* prev = nullptr;
    Contact* next = nullptr;
    bool decided = false;  // a pre-handler answered ACCEPT: its values hold until the contact ends
    std::uint64_t unmatchedVersion = 0;  // listener list version at which no pre-listener matched
    bool frictionSet = false, elasticitySet = false;
    double friction = 0, elasticity = 0;  // a pre-handler's values
    std::uint64_t epoch = 0;              // materialEpoch of the mixed values
    double mixedFriction = 0, mixedElasticity = 0;
    cpArbiter* arbiter = nullptr;
  };

  // All contacts between two bodies; listeners hear about the pair, not the shapes.
  struct PairState {
    Body* low = nullptr;  // lower id
    Body* high = nullptr;
    int count[3] = {0, 0, 0};
    Contact* head = nullptr;
    int total() const { return count[0] + count[1] + count[2]; }
  };

  // Body pairs in contact: an open-addressing table over pooled states, so that contacts beginning and ending in
  // every step allocate nothing once the pools have grown.
  class PairTable {
   public:
    PairState* find(std::uint64_t low, std::uint64_t high) const;
    PairState& obtain(Body* low, Body* high);
    void erase(const PairState& pair);
    template <class F>
    void forEach(F&& f) {
      for (auto& slot : slots_)
        if (slot.state) f(*slot.state);
    }

   private:
    struct Slot {
      std::uint64_t low = 0, high = 0;
      PairState* state = nullptr;
    };
    std::size_t home(std::uint64_t low, std::uint64_t high) const {
      return static_cast<std::size_t>((low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full) ^ (high >> 29)) & (slots_.size() - 1);
    }
    void grow();
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::deque<PairState> pool_;
    std::vector<PairState*> free_;
  };

  struct Pending {
    CbEvent event;
    ArbiterType kind;
    bool any;  // the first interaction of any kind began, or the last ended
    std::shared_ptr<Body> a, b;
    std::shared_ptr<Shape> shapeA, shapeB;
    Vec2 normal;
  };

  explicit World(Space& owner);
  ~World();

  // Engine callbacks.
  static cpBool onBegin(cpArbiter* arb, cpSpace* space, cpDataPointer data);
  static cpBool onPreSolve(cpArbiter* arb, cpSpace* space, cpDataPointer data);
  static void onSeparate(cpArbiter* arb, cpSpace* space, cpDataPointer data);
  static void integrateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);

  void step(double dt, int iterations);
  void refreshListeners();
  void pollBodies();
  void queueOngoing();
  void dispatch();
  void dispatchInteraction(Pending& ev);
  void addBody(const std::shared_ptr<Body>& body);
  void removeBody(Body& body);
  void clearAll();
  // The arbiter's user data points at its contact; the low bit marks contacts whose per-step work the engine's
  // own mixing already does, so the pre-solve callback can return without touching them.
  static Contact* contactOf(const cpArbiter* arb) {
    return reinterpret_cast<Contact*>(reinterpret_cast<std::uintptr_t>(arb->data) & ~std::uintptr_t(1));
  }
  void tag(Contact& c);
  void retagAll();

  Contact* allocContact();
  void freeContact(Contact* c);
  PairState& pairFor(Body* a, Body* b);
  static void fillArbiter(Arbiter& out, const Contact& c, bool flip);
  static void mix(const Shape& a, const Shape& b, double& friction, double& elasticity);
  bool locked() const { return inStep; }

  Space& space;
  cpSpace* cp;
  bool inStep = false;    // inside the engine's step: bodies and shapes are frozen
  bool stepping = false;  // the whole step, listeners included
  bool muted = false;     // clearing: contacts end without events
  double linearDrag = 0, angularDrag = 0, angularDamping = 1;
  std::uint64_t timeStamp = 0, orderCounter = 0, queryStamp = 0;
  double elapsed = 0;
  std::exception_ptr pendingError;

  PairTable pairs;
  std::deque<Contact> contactStore;
  std::vector<Contact*> freeContacts;
  std::vector<Pending> events;
  std::vector<std::pair<CbEvent, std::shared_ptr<Body>>> bodyEvents;
  int dispatching = 0;
  std::uint64_t taggedEpoch = 0, taggedVersion = 0;
  bool listenersDirty = false;

  std::uint64_t listenerVersion = 1;  // changes whenever the listener list does
  std::vector<std::shared_ptr<InteractionListener>> onBeginListeners, onOngoingListeners, onEndListeners;
  std::vector<std::shared_ptr<PreListener>> preListeners;
  std::vector<std::shared_ptr<BodyListener>> sleepListeners, wakeListeners;
  std::size_t beginCount = 0, endCount = 0;  // live counts, for deciding what to record

  InteractionCallback interactionCallback;
  PreCallback preCallback;
  BodyCallback bodyCallback;

  // The shapes of the bodies that move and are not bullets, as bullets sweep against them in the step stamped
  // (Bullets.cpp): narrow ones sorted by the left edge of the box they sweep, no wider than `width`.
  struct Mover {
    cpBB swept;
    const cpShape* shape;
    cpVect carry;  // the body's displacement over the step
  };
  struct MoverIndex {
    std::vector<Mover> narrow, wide;
    double width = 0;
    std::uint64_t stamp = ~std::uint64_t(0);
  } bulletMovers;

  std::vector<cpShape*> scratchShapes;
  std::vector<Body*> scratchBodies;
  cpShape* queryBox = nullptr;
};

}  // namespace platform::physics::detail
