#include "activity/store_entries.h"

#include "activity/entry_builder.h"

namespace activity {

db::Result<bool> build_entries(ActivityStore& store, std::int64_t since, std::int64_t until,
                               std::int64_t now) {
  return build_entries(store.connection, store.current_, since, until, now);
}

db::Result<bool> build_entries_batch(ActivityStore& store, const BuildBatch& batch, std::int64_t now) {
  return build_entries_batch(store.connection, store.current_, batch, now);
}

db::Result<std::vector<TimeEntry>> rebuild_entries(ActivityStore& store, std::int64_t since,
                                                   std::int64_t until, std::int64_t now) {
  return rebuild_entries(store.connection, store.current_, since, until, now);
}

db::Result<void> split_segment(ActivityStore& store, std::int64_t segment_id, std::string_view entry_id,
                               std::int64_t at, const std::optional<std::string>& remainder_entry_id) {
  return split_segment(store.connection, store.current_, segment_id, entry_id, at, remainder_entry_id);
}

db::Result<TimeEntry> get_time_entry(ActivityStore& store, std::string_view id) {
  return get_time_entry(store.connection, id);
}

db::Result<std::vector<TimeEntry>> get_time_entries(ActivityStore& store, std::span<const std::string> ids) {
  return get_time_entries(store.connection, ids);
}

db::Result<EntryDetail> load_entry_detail(ActivityStore& store, std::string_view id) {
  return load_entry_detail(store.connection, id);
}

}  // namespace activity
