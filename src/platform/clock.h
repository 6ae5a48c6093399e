// Date and time of day, a centisecond counter and sleeping: the system clock, or a fake one
// for tests and the simulator.
#pragma once

#include <cstdint>

namespace zentar {

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // Centiseconds since an arbitrary start; grows monotonically.
  virtual int64_t Centiseconds() = 0;
  virtual void SleepMs(int ms) = 0;
  // Sets the time of day, keeping today's date. False when the system refuses (no privileges).
  virtual bool SetTime(int hour, int minute, int second, int hundredths) = 0;
};

class SystemClock : public Clock {
 public:
  // The date moved by days (the program's today set from the command line); the time of day
  // stays the system's.
  void SetDayOffset(long days) { day_offset_ = days; }
  DateTime Now() override;
  int64_t Centiseconds() override;
  void SleepMs(int ms) override;
  bool SetTime(int hour, int minute, int second, int hundredths) override;

 private:
  long day_offset_ = 0;
};

// Virtual time: starts where it is told and moves only by SleepMs and Advance. Now() walks the
// calendar forward correctly, midnight and month ends included.
class FakeClock : public Clock {
 public:
  explicit FakeClock(DateTime start = {2026, 12, 14, 9, 59, 0, 0}) : start_(start) {}
  DateTime Now() override;
  int64_t Centiseconds() override { return elapsed_ms_ / 10; }
  void SleepMs(int ms) override { elapsed_ms_ += ms; }
  void Advance(int64_t ms) { elapsed_ms_ += ms; }
  // Moves the time of day; Centiseconds() keeps growing as before.
  bool SetTime(int hour, int minute, int second, int hundredths) override;

 private:
  DateTime start_;
  int64_t elapsed_ms_ = 0;
  int64_t offset_cs_ = 0;  // what SetTime moved the time of day by
};

}  // namespace zentar
