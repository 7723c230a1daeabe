// The clients store: lists, loads, creates, changes, archives and deletes
// clients in `clients`. Callers hold the store lock and pass the store's
// main connection; no state of its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "projects/catalog.h"
#include "util/sqlite.h"

namespace projects {

inline constexpr const char* kClientNeedsName = "A client needs a name";

// Reads one row of "id, name, email, address, default_rate, currency, notes,
// archived_at, created_at, updated_at, deleted_at".
db::Result<Client> read_client_row(const db::Statement& st);

// Clients not deleted, archived ones included, by name in byte order (equal
// names by id, so the order is the same at every call).
db::Result<std::vector<Client>> list_clients(db::Connection& conn);
// By id, deleted or not.
db::Result<Client> get_client(db::Connection& conn, std::string_view id);
db::Result<Client> create_client(db::Connection& conn, const NewClient& client, std::int64_t now);
db::Result<Client> update_client(db::Connection& conn, std::string_view id, const UpdateClient& patch,
                                 std::int64_t now);
// Refused while any invoice names the client; otherwise detaches its
// projects and marks it deleted, all in one transaction.
db::Result<void> delete_client(db::Connection& conn, std::string_view id, std::int64_t now);

}  // namespace projects
