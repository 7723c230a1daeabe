/*
 * Builds an EntryEvent from the current row by column position, so a query must select the columns
 * in this order; an unreadable column returns its error.
 */
#include "activity/entry_event.h"

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

db::Result<EntryEvent> read_entry_event_row(const db::Statement& st) {
  EntryEvent e;
  e.id = TRY(column::text(st, 0));
  e.entry_id = TRY(column::text(st, 1));
  e.kind = TRY(column::text(st, 2));
  e.actor = TRY(column::text(st, 3));
  e.payload = TRY(column::optional_text(st, 4));
  e.at = TRY(column::integer(st, 5));
  return e;
}

}  // namespace activity
