#include "settings/parse_hhmm.h"
#include "settings/settings.h"
#include "util/local_time.h"

namespace settings {

bool TrackingHours::contains(std::int64_t at_ms) const {
  if (!enabled) return true;
  auto local = util::local_date_time(at_ms);
  if (!local) return true;
  std::string_view start_text = defaultStart;
  std::string_view end_text = defaultEnd;
  if (perDay) {
    const DaySchedule* days[] = {&monday, &tuesday, &wednesday, &thursday, &friday, &saturday, &sunday};
    const DaySchedule& day = *days[static_cast<int>(local->weekday)];
    if (!day.enabled) return false;
    start_text = day.start;
    end_text = day.end;
  }
  auto start = parse_hhmm(start_text);
  auto end = parse_hhmm(end_text);
  if (!start || !end || *start == *end) return false;
  // A range over midnight is read against the instant's own weekday.
  const auto m = static_cast<std::uint32_t>(local->minute_of_day());
  if (*start < *end) return *start <= m && m < *end;
  return m >= *start || m < *end;
}

}  // namespace settings
