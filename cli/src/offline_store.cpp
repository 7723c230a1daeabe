/*
 * Answers a request from the database file in this process. run_offline decodes the request, opens
 * the store through open_offline_store, passes both to rpc::handle_request and converts the reply
 * to kelo's own Response. Each step that fails ends the run with an error response, and nothing is
 * retried.
 */
#include "offline_store.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "activity/activity_store.h"
#include "activity/schema.h"
#include "rpc/dispatch.h"
#include "rpc/protocol.h"
#include "settings/paths.h"
#include "socket_client.h"
#include "util/sqlite.h"

namespace client {

namespace {

std::string database_path(const std::string& data_dir) { return data_dir + "/activity.db"; }

// Gives the plain error texts of the database and state layers the general FAILED code.
kelo::ApiError failed(std::string message) {
  return kelo::ApiError::make(kelo::code::kFailed, std::move(message));
}

// The reply goes through its wire form, so that an offline answer reads
// exactly like the same answer from the socket.
kelo::Response from_rpc(const rpc::Response& reply) {
  // A reply that cannot be read back becomes a failed response with the reader's error, so the
  // caller gets a Response in either case.
  auto read = read_response(reply.to_json());
  if (!read) return kelo::Response::failed(read.error());
  return std::move(*read);
}

}  // namespace

bool has_database(const std::string& data_dir) {
  struct stat st {};
  return ::stat(database_path(data_dir).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string no_data_message() {
  const auto places = settings::places();
  // Both folders must be known before they are dereferenced for the longer text, and the old one
  // must really hold a database; otherwise the plain message is enough.
  if (!places.legacy_data_dir || !places.data_dir || !has_database(places.legacy_data_dir->string()))
    return std::string(rpc::kNoDataMessage);
  return fmt::format("{} Data of an earlier version is in {}: open Hourlark once to move it to {}.",
                     rpc::kNoDataMessage, places.legacy_data_dir->string(), places.data_dir->string());
}

util::Result<std::unique_ptr<AppState>, kelo::ApiError> open_offline_store(const std::string& data_dir) {
  // Checked before opening, so that a missing file is reported as NO_DATA and not as a failure of
  // SQLite.
  if (!has_database(data_dir))
    return std::unexpected(kelo::ApiError::make(kelo::code::kNoData, no_data_message()));

  auto conn = db::Connection::open(database_path(data_dir), db::Connection::Mode::ReadWrite);
  if (!conn) return std::unexpected(failed(conn.error()));
  // SQLite keeps this number in the file and gives 0 where it was never set. The store is built
  // only when it equals kSchemaVersion; a higher and a lower one get different messages.
  auto version = conn->query_value<std::int64_t>("PRAGMA user_version;");
  if (!version) return std::unexpected(failed(version.error()));
  if (*version > activity::kSchemaVersion)
    return std::unexpected(
        kelo::ApiError::make(kelo::code::kIncompatible, std::string(rpc::kDataTooNewMessage)));
  if (*version < activity::kSchemaVersion)
    return std::unexpected(
        kelo::ApiError::make(kelo::code::kIncompatible, std::string(rpc::kDataTooOldMessage)));

  // The connection moves into the store here and the store into the state below, so conn must not
  // be used after this line.
  auto store = activity::ActivityStore::from_connection(std::move(*conn));
  if (!store) return std::unexpected(failed(store.error()));
  auto state = AppState::with_store(data_dir, std::move(*store));
  if (!state) return std::unexpected(failed(state.error()));
  return std::move(*state);
}

kelo::Response run_offline(const std::string& data_dir, const std::string& request_body) {
  auto request = rpc::parse_request(request_body);
  // Decoding comes first, so a malformed request is refused without opening the database.
  if (!request) return from_rpc(rpc::Response::failure(rpc::ApiError::invalid_request()));
  auto state = open_offline_store(data_dir);
  if (!state) return kelo::Response::from_error(std::move(state).error());
  // The null argument stands for the absent host. state lives until the reply has been converted,
  // and closes the store on return.
  return from_rpc(rpc::handle_request(**state, nullptr, data_dir, std::move(*request)));
}

}  // namespace client
