#pragma once

namespace platform::system {

// A moment broken down in the computer's local time zone.
struct LocalTime {
  int year = 1970;
  int month = 1;    // 1 (January) to 12
  int day = 1;      // of the month, 1 to 31
  int weekday = 5;  // 1 (Sunday) to 7 (Saturday)
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The one clock of the program: nothing else reads the system time, so tests can drive it by hand.
class Clock {
 public:
  static int getTimer();     // whole milliseconds since start
  static double now();       // milliseconds since start, with fractions
  static double stamp();     // seconds since start
  static double wallTime();  // milliseconds since the Unix epoch, for dates
  // A wall time (milliseconds since the epoch) in local time; a value no calendar holds gives the epoch.
  static LocalTime localTime(double wallMs);
  // Sets the wall time now reads, from which it runs on with the clock (tests set dates this way).
  static void setWallTime(double wallMs);

  // Manual mode stops real time: the clock moves only by advance(). Switching on starts from the
  // current reading rounded up to a whole millisecond; switching off carries on from the manual one.
  static void setManual(bool manual);
  static bool isManual();
  static void advance(double ms);
};

}  // namespace platform::system
