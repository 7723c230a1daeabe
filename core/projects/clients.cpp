/*
 * Keeps clients in the database and guards two rules: a name is never stored blank by these
 * functions, and a client named by an invoice is not deleted. Create and update pass names through
 * one check before any write, and updates load the record, patch it in memory and write it back.
 * Deleting is a mark on the row, made together with detaching the client's projects, so lookups by
 * id still find the client afterwards.
 */
#include "projects/clients.h"

#include <fmt/format.h>

#include "activity/column_read.h"
#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace projects {
namespace {

namespace col = activity::column;

// Emptiness is judged after trimming, and the trimmed text is what gets stored: "  Acme Corp \n"
// becomes "Acme Corp", while a tab, an ideographic space and a newline count as no name.
db::Result<std::string> checked_name(std::string_view name) {
  const std::string_view trimmed = util::trim(name);
  if (trimmed.empty()) return std::unexpected(std::string(kClientNeedsName));
  return std::string(trimmed);
}

}  // namespace

// The indexes are tied to the column order of the query, so a query that feeds this must select
// the columns in exactly that order. A value of the wrong type, such as text in default_rate,
// fails the read.
db::Result<Client> read_client_row(const db::Statement& st) {
  Client c;
  c.id = TRY(col::text(st, 0));
  c.name = TRY(col::text(st, 1));
  c.email = TRY(col::optional_text(st, 2));
  c.address = TRY(col::optional_text(st, 3));
  c.default_rate = TRY(col::optional_real(st, 4));
  c.currency = TRY(col::optional_text(st, 5));
  c.notes = TRY(col::optional_text(st, 6));
  c.archived_at = TRY(col::optional_integer(st, 7));
  c.created_at = TRY(col::integer(st, 8));
  c.updated_at = TRY(col::integer(st, 9));
  c.deleted_at = TRY(col::optional_integer(st, 10));
  return c;
}

db::Result<std::vector<Client>> list_clients(db::Connection& conn) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, name, email, address, default_rate, currency, notes, archived_at, created_at,
           updated_at, deleted_at
    FROM clients WHERE deleted_at IS NULL ORDER BY name ASC, id ASC
  )sql"));
  std::vector<Client> out;
  while (TRY(st.step())) out.push_back(TRY(read_client_row(st)));
  return out;
}

db::Result<Client> get_client(db::Connection& conn, std::string_view id) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, name, email, address, default_rate, currency, notes, archived_at, created_at,
           updated_at, deleted_at
    FROM clients WHERE id = ?1
  )sql",
                           id));
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  return read_client_row(st);
}

db::Result<Client> create_client(db::Connection& conn, const NewClient& client, std::int64_t now) {
  Client c;
  // Checked first, so a blank name returns before an id is made or the database is touched.
  c.name = TRY(checked_name(client.name));
  c.id = util::uuid_v7();
  c.email = client.email;
  c.address = client.address;
  c.default_rate = client.default_rate;
  c.currency = client.currency;
  c.notes = client.notes;
  c.created_at = now;
  c.updated_at = now;
  TRY(conn.execute(R"sql(
    INSERT INTO clients (id, name, email, address, default_rate, currency, notes, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)
  )sql",
                   c.id, c.name, c.email, c.address, c.default_rate, c.currency, c.notes, now));
  return c;
}

db::Result<Client> update_client(db::Connection& conn, std::string_view id, const UpdateClient& patch,
                                 std::int64_t now) {
  Client c = TRY(get_client(conn, id));
  // Runs after the lookup, so an unknown id reports the missing row even if the name is blank too.
  // A refused name returns before the UPDATE and leaves the row as it was.
  if (patch.name) c.name = TRY(checked_name(*patch.name));
  // Each of these fields has three outcomes: an empty outer optional keeps the value, an engaged
  // one holding nothing clears it, and an engaged one with a value replaces it.
  apply_patch(c.email, patch.email);
  apply_patch(c.address, patch.address);
  apply_patch(c.default_rate, patch.default_rate);
  apply_patch(c.currency, patch.currency);
  apply_patch(c.notes, patch.notes);
  // Turns the boolean into a time. Archiving at 10 and again at 20 keeps 10; restoring clears it,
  // so a later archive takes a new time.
  if (patch.archived) {
    if (!*patch.archived)
      c.archived_at.reset();
    else if (!c.archived_at)
      c.archived_at = now;
  }
  c.updated_at = now;
  TRY(conn.execute(R"sql(
    UPDATE clients SET name = ?2, email = ?3, address = ?4, default_rate = ?5, currency = ?6,
                       notes = ?7, archived_at = ?8, updated_at = ?9
    WHERE id = ?1
  )sql",
                   c.id, c.name, c.email, c.address, c.default_rate, c.currency, c.notes, c.archived_at,
                   now));
  return c;
}

db::Result<void> delete_client(db::Connection& conn, std::string_view id, std::int64_t now) {
  // Loaded for its name, which the refusal message needs, and to reject an unknown id before a
  // transaction is opened.
  const Client client = TRY(get_client(conn, id));
  auto tx = TRY(db::Transaction::begin(conn));
  // Invoice status is not looked at, so a void invoice blocks the deletion as well. One matching
  // row is enough.
  const auto invoiced =
      TRY(conn.query_optional<std::int64_t>("SELECT 1 FROM invoices WHERE client_id = ?1 LIMIT 1", id));
  if (invoiced) {
    return std::unexpected(
        fmt::format("{}: has invoices, so it can't be deleted. Archive it instead.", client.name));
  }
  // There is no filter on deleted projects: they are detached too, so none of them is left
  // pointing at a deleted client.
  TRY(conn.execute("UPDATE projects SET client_id = NULL, updated_at = ?2 WHERE client_id = ?1", id, now));
  TRY(conn.execute("UPDATE clients SET deleted_at = ?2, updated_at = ?2 WHERE id = ?1", id, now));
  // Both updates take effect only with this commit, and its failure becomes the result of the
  // call.
  return tx.commit();
}

}  // namespace projects
