#pragma once

namespace platform::system {

// The one clock of the program: nothing else reads the system time, so tests can drive it by hand.
class Clock {
 public:
  static int getTimer();     // whole milliseconds since start
  static double now();       // milliseconds since start, with fractions
  static double stamp();     // seconds since start
  static double wallTime();  // milliseconds since the Unix epoch, for dates

  // Manual mode stops real time: the clock moves only by advance(). Switching on starts from the
  // current reading rounded up to a whole millisecond; switching off carries on from the manual one.
  static void setManual(bool manual);
  static bool isManual();
  static void advance(double ms);
};

}  // namespace platform::system
