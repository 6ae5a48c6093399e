/*
 * Supplies date, time of day and intervals from the system or from simulated time. SystemClock
 * takes the date from the real-time clock and intervals from the monotonic one, so setting the
 * time does not disturb them. FakeClock computes Now from its start, the elapsed milliseconds and
 * the offset that SetTime adds to.
 */
#include "platform/clock.h"

#include <time.h>

namespace zentar {

namespace {
DateTime DateTimeOf(const struct tm& tm, int hundredths) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     hundredths};
}
}  // namespace

DateTime SystemClock::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  if (day_offset_ != 0) {
    struct tm moved = tm;
    // mktime carries an overflowing day into the month and year: 30 December plus 3 becomes day
    // 33, then 2 January.
    moved.tm_mday += static_cast<int>(day_offset_);
    moved.tm_hour = 12;  // noon: a change of summer time moves no day
    moved.tm_isdst = -1;
    mktime(&moved);
    tm.tm_year = moved.tm_year;
    tm.tm_mon = moved.tm_mon;
    tm.tm_mday = moved.tm_mday;
  }
  return DateTimeOf(tm, static_cast<int>(ts.tv_nsec / 10000000));
}

int64_t SystemClock::Centiseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 100 + ts.tv_nsec / 10000000;
}

void SystemClock::SleepMs(int ms) {
  if (ms <= 0) return;
  struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep stores the remaining time in ts, and the loop
  // sleeps that.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

bool SystemClock::SetTime(int hour, int minute, int second, int hundredths) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return false;
  const struct timespec set = {t, static_cast<long>(hundredths) * 10000000L};
  return clock_settime(CLOCK_REALTIME, &set) == 0;
}

bool FakeClock::SetTime(int hour, int minute, int second, int hundredths) {
  const DateTime now = Now();
  const int64_t now_cs = ((now.hour * 60LL + now.minute) * 60 + now.second) * 100 + now.hundredths;
  const int64_t new_cs = ((hour * 60LL + minute) * 60 + second) * 100 + hundredths;
  // Added, not assigned, because Now() already contains earlier offsets. Going from 09:59 to 10:30
  // adds 186000.
  offset_cs_ += new_cs - now_cs;
  return true;
}

DateTime FakeClock::Now() {
  // Let the C library do the calendar arithmetic in UTC, free of time zones.
  struct tm tm = {};
  tm.tm_year = start_.year - 1900;
  tm.tm_mon = start_.month - 1;
  tm.tm_mday = start_.day;
  tm.tm_hour = start_.hour;
  tm.tm_min = start_.minute;
  tm.tm_sec = start_.second;
  int64_t total_cs = start_.hundredths + elapsed_ms_ / 10 + offset_cs_;
  // Whole seconds go to the calendar and the remainder to the hundredths: 150 gives 1 second and
  // 50.
  time_t t = timegm(&tm) + static_cast<time_t>(total_cs / 100);
  gmtime_r(&t, &tm);
  return DateTimeOf(tm, static_cast<int>(total_cs % 100));
}

}  // namespace zentar
