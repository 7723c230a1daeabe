#include "activity/segment.h"

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

namespace {

// NULL, the common case, reads as absent without an error text built for it;
// a value that is not text, or not UTF-8, is dropped too.
void read_optional_reference(const db::Statement& st, int i, std::optional<std::string>& into) {
  auto text = column::optional_text_view(st, i);
  if (text && *text)
    into.emplace(**text);
  else
    into.reset();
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
  // Texts are copied straight from the row into the segment's own strings,
  // without a temporary string per column.
  s.id = TRY(column::integer(st, 0));
  s.app.assign(TRY(column::text_view(st, 1)));
  s.title.assign(TRY(column::text_view(st, 2)));
  s.kind.assign(TRY(column::text_view(st, 3)));
  if (auto label = TRY(column::optional_text_view(st, 4)))
    s.label.emplace(*label);
  else
    s.label.reset();
  s.started_at = TRY(column::integer(st, 5));
  s.ended_at = TRY(column::optional_integer(st, 6));
  s.reviewed = TRY(column::flag(st, 7));
  // References to other rows and captured addresses: one that cannot be read
  // as text is dropped rather than failing every list that holds the row.
  read_optional_reference(st, 8, s.app_id);
  read_optional_reference(st, 9, s.bundle_id);
  read_optional_reference(st, 10, s.url);
  read_optional_reference(st, 11, s.domain);
  read_optional_reference(st, 12, s.entry_id);
  return {};
}

db::Result<Segment> read_segment_row(const db::Statement& st) {
  Segment s;
  TRY(read_segment_row(st, s));
  return s;
}

}  // namespace activity
