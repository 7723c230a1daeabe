#include "activity/segment.h"

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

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

db::Result<Segment> read_segment_row(const db::Statement& st) {
  Segment s;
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
  s.app_id = column::lenient_text(st, 8);
  s.bundle_id = column::lenient_text(st, 9);
  s.url = column::lenient_text(st, 10);
  s.domain = column::lenient_text(st, 11);
  s.entry_id = column::lenient_text(st, 12);
  return s;
}

}  // namespace activity
