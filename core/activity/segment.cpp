#include "activity/segment.h"

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

namespace {

// NULL, the common case, is answered before the checked read, which would
// build an error text for it only to throw that away.
std::optional<std::string> optional_reference(const db::Statement& st, int i) {
  if (st.is_null(i)) return std::nullopt;
  return column::lenient_text(st, i);
}

}  // namespace

Segment OpenSegment::to_segment() const {
  return Segment{
      .id = id,
      .app = app,
      .title = title,
      .kind = kind,
      .label = label,
      .started_at = started_at,
      .ended_at = std::nullopt,
      .reviewed = reviewed,
      .app_id = app_id,
      .bundle_id = bundle_id,
      .url = url,
      .domain = domain,
      .entry_id = entry_id,
  };
}

db::Result<void> read_segment_row(const db::Statement& st, Segment& s) {
  s.id = TRY(column::integer(st, 0));
  s.app = TRY(column::text(st, 1));
  s.title = TRY(column::text(st, 2));
  s.kind = TRY(column::text(st, 3));
  s.label = TRY(column::optional_text(st, 4));
  s.started_at = TRY(column::integer(st, 5));
  s.ended_at = TRY(column::optional_integer(st, 6));
  s.reviewed = TRY(column::flag(st, 7));
  // References to other rows and captured addresses: one that cannot be read
  // as text is dropped rather than failing every list that holds the row.
  s.app_id = optional_reference(st, 8);
  s.bundle_id = optional_reference(st, 9);
  s.url = optional_reference(st, 10);
  s.domain = optional_reference(st, 11);
  s.entry_id = optional_reference(st, 12);
  return {};
}

db::Result<Segment> read_segment_row(const db::Statement& st) {
  Segment s;
  TRY(read_segment_row(st, s));
  return s;
}

}  // namespace activity
