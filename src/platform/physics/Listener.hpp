#pragma once
// Listeners: interaction (BEGIN, ONGOING, END between two sides), pre (before a contact is solved) and body (SLEEP,
// WAKE). A listener is live while it is in a space's listener list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Callbacks.hpp"
#include "platform/physics/CbType.hpp"

namespace platform::physics {

class Space;

enum class ListenerType { BODY, INTERACTION, PRE };

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  virtual ~Listener() = default;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  ListenerType get_type() const { return type_; }
  CbEvent get_event() const { return event_; }
  // Higher precedence is called first; equal precedence keeps the order of addition.
  int get_precedence() const { return precedence_; }
  int set_precedence(int value);
  // The space whose list holds the listener, or null.
  std::shared_ptr<Space> get_space() const;
  std::uint64_t get_id() const { return id_; }
  virtual std::string toString() const;

 protected:
  Listener(ListenerType type, CbEvent event, int precedence);

 private:
  friend class ListenerList;
  friend class Space;
  friend struct detail::World;
  ListenerType type_;
  CbEvent event_;
  int precedence_;
  std::uint64_t id_;
  Space* space_ = nullptr;  // not owned; cleared when the listener leaves the list
};

class InteractionListener : public Listener {
 public:
  using Handler = std::function<void(InteractionCallback&)>;
  // event: BEGIN, ONGOING or END (else PhysicsError).
  InteractionListener(CbEvent event, InteractionType interactionType, OptionType options1, OptionType options2,
                      Handler handler, int precedence = 0);
  InteractionType get_interactionType() const { return interactionType_; }
  const OptionType& get_options1() const { return options1_; }
  const OptionType& get_options2() const { return options2_; }
  std::string toString() const override;

 private:
  friend struct detail::World;
  InteractionType interactionType_;
  OptionType options1_, options2_;
  Handler handler_;
};

class PreListener : public Listener {
 public:
  using Handler = std::function<PreFlag(PreCallback&)>;
  // Called before a contact between matching bodies is solved, once per touching pair of shapes and step until
  // it answers ACCEPT or IGNORE. A contact that matched no pre-listener when it began is not asked again unless
  // the listener list changes. pure: kept for the engine's interface; the answer's lifetime is set by the flag.
  // The handler runs inside the step: bodies and shapes cannot be changed from it (PhysicsError).
  PreListener(InteractionType interactionType, OptionType options1, OptionType options2, Handler handler,
              int precedence = 0, bool pure = false);
  InteractionType get_interactionType() const { return interactionType_; }
  const OptionType& get_options1() const { return options1_; }
  const OptionType& get_options2() const { return options2_; }
  bool get_pure() const { return pure_; }
  std::string toString() const override;

 private:
  friend struct detail::World;
  InteractionType interactionType_;
  OptionType options1_, options2_;
  Handler handler_;
  bool pure_;
};

class BodyListener : public Listener {
 public:
  using Handler = std::function<void(BodyCallback&)>;
  // event: SLEEP or WAKE (else PhysicsError).
  BodyListener(CbEvent event, OptionType options, Handler handler, int precedence = 0);
  const OptionType& get_options() const { return options_; }
  std::string toString() const override;

 private:
  friend struct detail::World;
  OptionType options_;
  Handler handler_;
};

// A space's listeners, by precedence then order of addition. Adding a listener that belongs to another space
// moves it here; adding it twice keeps it once. Safe to change from inside a handler: a removed listener is not
// called again, an added one is first called for the next step's events.
class ListenerList {
 public:
  bool add(const std::shared_ptr<Listener>& listener);
  bool remove(const std::shared_ptr<Listener>& listener);
  bool has(const std::shared_ptr<Listener>& listener) const;
  void clear();
  std::size_t size() const { return listeners_.size(); }
  bool empty() const { return listeners_.empty(); }
  const std::shared_ptr<Listener>& at(std::size_t i) const { return listeners_.at(i); }
  auto begin() const { return listeners_.begin(); }
  auto end() const { return listeners_.end(); }

 private:
  friend class Space;
  friend struct detail::World;
  explicit ListenerList(Space& owner) : owner_(owner) {}
  Space& owner_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::uint64_t version_ = 0;
};

}  // namespace platform::physics
