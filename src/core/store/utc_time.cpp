/*
 * Turns a count of UTC milliseconds into calendar text with std::chrono, so the machine's time
 * zone has no say.
 */
#include "core/store/utc_time.h"

#include <chrono>
#include <cstdio>

namespace brindo {

std::string rfc3339_utc(std::int64_t ms) {
  using namespace std::chrono;
  // A cast would round toward zero; floor gives second -1 for -1 ms, hence 1969-12-31T23:59:59Z.
  const auto tp = floor<seconds>(sys_time<milliseconds>(milliseconds(ms)));
  const auto day = floor<days>(tp);
  const year_month_day ymd(day);
  const hh_mm_ss hms(tp - day);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

}  // namespace brindo
