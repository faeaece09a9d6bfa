#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/Gamepad.hpp"
#include "platform/app/GamepadEvent.hpp"
#include "platform/events/EventDispatcher.hpp"

union SDL_Event;

namespace platform::app {

// The connected gamepads, fed with SDL's game-controller events by the application. A pad that
// arrives sends "connect" (GamepadEvent) here; its buttons and axes then report on the Gamepad, and
// when it goes, "disconnect" is sent on the Gamepad and then here. Pads already present when the
// system starts are opened silently and listed by devices(): "connect" only tells of later arrivals.
// A pad unplugged and plugged in again is a new Gamepad with a new id. Main thread only.
class Gamepads : public events::EventDispatcher {
 public:
  struct DeviceInfo {
    std::int32_t deviceId = -1;  // the system's id of the opened device
    std::string name;
    std::string guid;
  };

  // The system's side: SDL_GameController by default; tests put in a fake one.
  class Backend {
   public:
    virtual ~Backend() = default;
    // Game controllers present (device indexes 0 … count − 1 may be opened).
    virtual int count() = 0;
    // The device id of the controller at this index, or −1.
    virtual std::int32_t deviceIdAt(int index) = 0;
    virtual std::optional<DeviceInfo> open(int index) = 0;
    virtual void close(std::int32_t deviceId) = 0;
  };

  static const std::shared_ptr<Gamepads>& instance();
  // Replaces the system side (none: SDL's); pads open now are forgotten without events.
  static void setBackend(std::unique_ptr<Backend> backend);
  // Starts SDL's game-controller system and opens the pads present (the windowed application calls
  // it); false, traced, when the system does not start.
  static bool startSystem();
  // Closes every pad without events and stops what startSystem started.
  static void stopSystem();
  // Forgets every pad, listener and id and puts SDL's side back (tests).
  static void reset();

  Gamepads();
  ~Gamepads() override;

  // The connected pads in order of connection.
  const std::vector<GamepadPtr>& devices() const { return pads_; }
  GamepadPtr get(int id) const;
  GamepadPtr byDeviceId(std::int32_t deviceId) const;

  // Takes one SDL event; true when it was a game-controller event.
  bool handleEvent(const SDL_Event& event);
  // Opens the pads present that are not open yet, without "connect".
  void scanPresent();

  // SDL's raw axis values as we report them: sticks −1..1, triggers 0..1.
  static double stickValue(int raw);
  static double triggerValue(int raw);

 private:
  void add(int index, bool announce);
  void remove(std::int32_t deviceId);
  void closeAll();

  std::unique_ptr<Backend> backend_;
  std::vector<GamepadPtr> pads_;
  int nextId_ = 0;
};

}  // namespace platform::app
