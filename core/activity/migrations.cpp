#include "activity/migrations.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "activity/clock.h"
#include "util/try.h"
#include "util/uuid.h"

namespace activity {
namespace {

// Version 1: the first schema. Every statement tolerates objects that already
// exist, so a file that a crashed first start left half-built still opens.
db::Result<void> step1_first_schema(db::Connection& conn) {
  // segments_fts is an external-content FTS5 index: it holds the trigrams of the titles but no
  // copy of them, and reads the text back from segments by id. SQLite does not keep such an index
  // in step by itself, so the three triggers do. The 'delete' command must be given the old title
  // exactly as it was indexed, because FTS5 works out from it which entries to remove; an update
  // therefore takes out the old title before it adds the new one. The update trigger listens to
  // title alone, so setting ended_at or entry_id costs no index work.
  TRY(conn.exec(R"sql(
    CREATE TABLE IF NOT EXISTS segments (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      app TEXT NOT NULL,
      title TEXT NOT NULL,
      kind TEXT NOT NULL,
      label TEXT,
      started_at INTEGER NOT NULL,
      ended_at INTEGER,
      reviewed INTEGER NOT NULL DEFAULT 0,
      app_id TEXT,
      bundle_id TEXT,
      url TEXT,
      domain TEXT,
      entry_id TEXT
    );
    CREATE INDEX IF NOT EXISTS idx_segments_started_at ON segments(started_at);
    CREATE INDEX IF NOT EXISTS idx_segments_ended_at ON segments(ended_at);
    CREATE INDEX IF NOT EXISTS idx_segments_entry_id ON segments(entry_id);

    CREATE TABLE IF NOT EXISTS settings (
      key TEXT PRIMARY KEY,
      value TEXT NOT NULL
    );

    CREATE TABLE IF NOT EXISTS daily_rollups (
      day_epoch INTEGER NOT NULL,
      kind TEXT NOT NULL,
      total_ms INTEGER NOT NULL,
      PRIMARY KEY (day_epoch, kind)
    );

    CREATE TABLE IF NOT EXISTS apps (
      id TEXT PRIMARY KEY,
      kind TEXT NOT NULL,
      identifier TEXT NOT NULL UNIQUE,
      display_name TEXT NOT NULL,
      icon_png BLOB,
      default_category_id TEXT,
      default_project_id TEXT,
      excluded INTEGER NOT NULL DEFAULT 0,
      first_seen INTEGER NOT NULL,
      last_seen INTEGER NOT NULL,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );

    CREATE TABLE IF NOT EXISTS categories (
      id TEXT PRIMARY KEY,
      name TEXT NOT NULL,
      color TEXT NOT NULL,
      description TEXT,
      ai_prompt TEXT,
      billable_default INTEGER NOT NULL DEFAULT 0,
      counts_as_work INTEGER NOT NULL DEFAULT 1,
      archived INTEGER NOT NULL DEFAULT 0,
      sort INTEGER NOT NULL DEFAULT 0,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );

    CREATE TABLE IF NOT EXISTS projects (
      id TEXT PRIMARY KEY,
      client_id TEXT,
      name TEXT NOT NULL,
      color TEXT NOT NULL,
      description TEXT,
      ai_hints TEXT,
      status TEXT NOT NULL DEFAULT 'active',
      due_date INTEGER,
      budget_kind TEXT NOT NULL DEFAULT 'none',
      budget_value REAL,
      budget_period TEXT NOT NULL DEFAULT 'total',
      billable_default INTEGER NOT NULL DEFAULT 0,
      hourly_rate REAL,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );

    CREATE TABLE IF NOT EXISTS clients (
      id TEXT PRIMARY KEY,
      name TEXT NOT NULL,
      email TEXT,
      address TEXT,
      default_rate REAL,
      currency TEXT,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );

    CREATE TABLE IF NOT EXISTS rules (
      id TEXT PRIMARY KEY,
      match_kind TEXT NOT NULL,
      pattern TEXT NOT NULL,
      category_id TEXT,
      project_id TEXT,
      priority INTEGER NOT NULL DEFAULT 0,
      enabled INTEGER NOT NULL DEFAULT 1,
      origin TEXT NOT NULL DEFAULT 'manual',
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );
    CREATE INDEX IF NOT EXISTS idx_rules_project ON rules(project_id);

    CREATE TABLE IF NOT EXISTS time_entries (
      id TEXT PRIMARY KEY,
      started_at INTEGER NOT NULL,
      ended_at INTEGER NOT NULL,
      description TEXT NOT NULL,
      description_origin TEXT NOT NULL DEFAULT 'template',
      category_id TEXT,
      project_id TEXT,
      status TEXT NOT NULL DEFAULT 'pending',
      approved_by TEXT,
      source TEXT NOT NULL DEFAULT 'auto',
      billable INTEGER NOT NULL DEFAULT 0,
      invoice_id TEXT,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );
    CREATE INDEX IF NOT EXISTS idx_time_entries_started_at ON time_entries(started_at);
    CREATE INDEX IF NOT EXISTS idx_time_entries_status ON time_entries(status);
    CREATE INDEX IF NOT EXISTS idx_time_entries_project ON time_entries(project_id, started_at);

    CREATE TABLE IF NOT EXISTS suggestions (
      id TEXT PRIMARY KEY,
      entry_id TEXT NOT NULL,
      field TEXT NOT NULL,
      value_id TEXT,
      confidence REAL NOT NULL,
      raw_confidence REAL,
      tier TEXT,
      signals TEXT,
      rationale TEXT,
      alternatives TEXT,
      engine TEXT NOT NULL DEFAULT 'full',
      model_version TEXT,
      outcome TEXT,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      deleted_at INTEGER
    );
    CREATE INDEX IF NOT EXISTS idx_suggestions_entry ON suggestions(entry_id, field, created_at);
    CREATE INDEX IF NOT EXISTS idx_suggestions_created_at ON suggestions(created_at);

    CREATE TABLE IF NOT EXISTS entry_events (
      id TEXT PRIMARY KEY,
      entry_id TEXT NOT NULL,
      kind TEXT NOT NULL,
      actor TEXT NOT NULL,
      payload TEXT,
      at INTEGER NOT NULL
    );
    CREATE INDEX IF NOT EXISTS idx_entry_events_entry_id ON entry_events(entry_id);

    CREATE TABLE IF NOT EXISTS entry_embeddings (
      entry_id TEXT PRIMARY KEY,
      vec BLOB NOT NULL,
      text_hash TEXT NOT NULL,
      features TEXT NOT NULL,
      model TEXT NOT NULL,
      created_at INTEGER NOT NULL
    );

    CREATE TABLE IF NOT EXISTS classify_jobs (
      id TEXT PRIMARY KEY,
      entry_id TEXT NOT NULL,
      kind TEXT NOT NULL DEFAULT 'classify',
      state TEXT NOT NULL DEFAULT 'queued',
      attempts INTEGER NOT NULL DEFAULT 0,
      next_at INTEGER NOT NULL,
      last_error TEXT,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL,
      UNIQUE (entry_id, kind)
    );
    CREATE INDEX IF NOT EXISTS idx_classify_jobs_state ON classify_jobs(state, next_at);

    CREATE TABLE IF NOT EXISTS model_artifacts (
      id TEXT PRIMARY KEY,
      kind TEXT NOT NULL,
      path TEXT NOT NULL,
      trained_at INTEGER NOT NULL,
      n_examples INTEGER NOT NULL,
      holdout_acc REAL,
      calibration TEXT,
      active INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX IF NOT EXISTS idx_model_artifacts_kind ON model_artifacts(kind, active, trained_at);

    CREATE TABLE IF NOT EXISTS energy_samples (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      sampled_at INTEGER NOT NULL,
      duration_ms INTEGER NOT NULL,
      cpu_time_ms INTEGER NOT NULL,
      energy_nj INTEGER NOT NULL,
      power_watts REAL NOT NULL,
      impact_level TEXT NOT NULL,
      ai_active INTEGER NOT NULL DEFAULT 0,
      on_battery INTEGER NOT NULL DEFAULT 0,
      battery_level REAL
    );
    CREATE INDEX IF NOT EXISTS idx_energy_samples_sampled_at ON energy_samples(sampled_at);

    CREATE VIRTUAL TABLE IF NOT EXISTS segments_fts USING fts5(
      title, content='segments', content_rowid='id', tokenize='trigram'
    );
    CREATE TRIGGER IF NOT EXISTS segments_fts_insert AFTER INSERT ON segments BEGIN
      INSERT INTO segments_fts(rowid, title) VALUES (new.id, new.title);
    END;
    CREATE TRIGGER IF NOT EXISTS segments_fts_delete AFTER DELETE ON segments BEGIN
      INSERT INTO segments_fts(segments_fts, rowid, title) VALUES ('delete', old.id, old.title);
    END;
    CREATE TRIGGER IF NOT EXISTS segments_fts_update AFTER UPDATE OF title ON segments BEGIN
      INSERT INTO segments_fts(segments_fts, rowid, title) VALUES ('delete', old.id, old.title);
      INSERT INTO segments_fts(rowid, title) VALUES (new.id, new.title);
    END;
  )sql"));
  // Seeding needs the categories table made above. It runs in the same transaction, so if it fails
  // the new tables are rolled back with it and the version stays as it was.
  return seed_default_categories(conn);
}

// Version 2: invoices in their first form, and the guard on invoiced time in
// its first form, where every change of the project counts.
db::Result<void> step2_first_invoices(db::Connection& conn) {
  // The column list decides when the trigger is considered, and the WHEN clause compares values,
  // so writing back the value a column already has passes. IS NOT treats NULL as a value:
  // deleted_at going from NULL to a time counts as a change, where <> would yield NULL and let it
  // through. invoice_id is not in the list, so an entry can be released on its own; a statement
  // that clears invoice_id and moves started_at together is still refused, because the old
  // invoice_id is tested. The primary key on entry_id keeps an entry on at most one invoice line.
  return conn.exec(R"sql(
    CREATE TABLE invoices (
      id TEXT PRIMARY KEY,
      client_id TEXT NOT NULL,
      client_name TEXT NOT NULL,
      client_email TEXT,
      client_address TEXT,
      currency TEXT NOT NULL,
      status TEXT NOT NULL CHECK (status IN ('draft', 'sent', 'paid')),
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL
    );
    CREATE TABLE invoice_lines (
      entry_id TEXT PRIMARY KEY,
      invoice_id TEXT NOT NULL REFERENCES invoices(id),
      project_name TEXT NOT NULL,
      description TEXT NOT NULL,
      started_at INTEGER NOT NULL,
      ended_at INTEGER NOT NULL,
      rate REAL NOT NULL,
      amount_cents INTEGER NOT NULL
    );
    CREATE INDEX idx_invoice_lines_invoice ON invoice_lines(invoice_id);
    CREATE TRIGGER protect_invoiced_time
    BEFORE UPDATE OF started_at, ended_at, description, project_id, status, billable, deleted_at
    ON time_entries
    WHEN old.invoice_id IS NOT NULL AND (
      new.started_at IS NOT old.started_at
      OR new.ended_at IS NOT old.ended_at
      OR new.description IS NOT old.description
      OR new.status IS NOT old.status
      OR new.billable IS NOT old.billable
      OR new.deleted_at IS NOT old.deleted_at
      OR new.project_id IS NOT old.project_id
    )
    BEGIN
      SELECT RAISE(ABORT, 'Invoiced time cannot be edited; delete its draft invoice first');
    END;
  )sql");
}

// Version 3: clearing the project of invoiced time is allowed once that
// project is soft-deleted, so deleting a project never strands its entries.
db::Result<void> step3_guard_allows_deleted_project(db::Connection& conn) {
  // SQLite cannot alter a trigger, so it is dropped and written out again in full, with the
  // conditions that did not change. For an entry of project A, setting project_id to NULL passes
  // only if the row of A is still there with deleted_at set; moving the entry to project B is
  // refused even then. Code that deletes a project must therefore mark it deleted first and clear
  // its entries afterwards. The exception covers the project alone: a statement that also changes
  // the description or the times is refused.
  return conn.exec(R"sql(
    DROP TRIGGER protect_invoiced_time;
    CREATE TRIGGER protect_invoiced_time
    BEFORE UPDATE OF started_at, ended_at, description, project_id, status, billable, deleted_at
    ON time_entries
    WHEN old.invoice_id IS NOT NULL AND (
      new.started_at IS NOT old.started_at
      OR new.ended_at IS NOT old.ended_at
      OR new.description IS NOT old.description
      OR new.status IS NOT old.status
      OR new.billable IS NOT old.billable
      OR new.deleted_at IS NOT old.deleted_at
      OR (new.project_id IS NOT old.project_id
          AND NOT (new.project_id IS NULL
                   AND EXISTS (SELECT 1 FROM projects p
                               WHERE p.id = old.project_id AND p.deleted_at IS NOT NULL)))
    )
    BEGIN
      SELECT RAISE(ABORT, 'Invoiced time cannot be edited; delete its draft invoice first');
    END;
  )sql");
}

// Version 4: two colours of the first palette replaced.
db::Result<void> step4_replace_colours(db::Connection& conn) {
  // Rows are matched by colour and not by name, so a category that was given the old colour by
  // hand changes as well, and so do archived and deleted ones. The comparison is exact text, so
  // the same colour in capital letters stays. Neither new colour equals an old one, so the order
  // of the updates does not matter. A newly created file passes through unchanged, because
  // default_categories holds neither of the old colours.
  TRY(conn.execute(R"sql(UPDATE categories SET color = '#52b788' WHERE color = '#e5995c';)sql"));
  TRY(conn.execute(R"sql(UPDATE categories SET color = '#707bf0' WHERE color = '#e7b447';)sql"));
  TRY(conn.execute(R"sql(UPDATE projects SET color = '#52b788' WHERE color = '#e5995c';)sql"));
  TRY(conn.execute(R"sql(UPDATE projects SET color = '#707bf0' WHERE color = '#e7b447';)sql"));
  return {};
}

// Version 5: invoices in their second form (numbers, dates, totals, issuer
// profile) and lines with quantities in hundredths and rates in cents. Only
// USD drafts stay editable; every other invoice is marked legacy.
db::Result<void> step5_second_invoices(db::Connection& conn) {
  // Only USD drafts count as current: they get dates and 30 days' terms, and their amounts and
  // totals are worked out again from the rounded quantities, while other invoices keep their
  // amounts. Hours become hundredths, rounded to the nearest and at least 1: 90 minutes give
  // (5400000 * 100 + 1800000) / 3600000 = 150. At a rate of 85.5, stored as 8550 cents, the amount
  // is (150 * 8550 + 50) / 100 = 12825 cents. The old lines are dropped before the old invoices
  // they refer to, and only then is their table name free for the new ones.
  return conn.exec(R"sql(
    ALTER TABLE invoices RENAME TO invoices_v4;

    CREATE TABLE invoice_profile (
      id INTEGER PRIMARY KEY CHECK (id = 1),
      name TEXT NOT NULL DEFAULT '',
      address TEXT NOT NULL DEFAULT '',
      email TEXT,
      phone TEXT,
      payment_instructions TEXT,
      default_notes TEXT,
      default_terms_days INTEGER NOT NULL DEFAULT 30,
      logo BLOB,
      logo_mime TEXT,
      updated_at INTEGER NOT NULL DEFAULT 0
    );
    INSERT INTO invoice_profile (id) VALUES (1);

    CREATE TABLE invoice_sequences (
      year INTEGER PRIMARY KEY,
      next_number INTEGER NOT NULL
    );

    CREATE TABLE invoices (
      id TEXT PRIMARY KEY,
      client_id TEXT NOT NULL,
      client_name TEXT NOT NULL,
      client_email TEXT,
      client_address TEXT,
      currency TEXT NOT NULL,
      status TEXT NOT NULL CHECK (status IN ('draft', 'open', 'paid', 'void')),
      legacy INTEGER NOT NULL DEFAULT 0,
      number TEXT UNIQUE,
      issue_date TEXT,
      due_date TEXT,
      terms_days INTEGER,
      subject TEXT,
      notes TEXT,
      payment_instructions TEXT,
      issuer_json TEXT,
      total_cents INTEGER NOT NULL DEFAULT 0,
      pdf BLOB,
      issued_at INTEGER,
      paid_at INTEGER,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL
    );

    INSERT INTO invoices (id, client_id, client_name, client_email, client_address, currency,
                          status, legacy, issue_date, due_date, terms_days, total_cents,
                          created_at, updated_at)
    SELECT v.id, v.client_id, v.client_name, v.client_email, v.client_address, v.currency,
           CASE WHEN v.status = 'sent' THEN 'open' ELSE v.status END,
           CASE WHEN v.current THEN 0 ELSE 1 END,
           CASE WHEN v.current THEN date(v.created_at / 1000, 'unixepoch', 'localtime') END,
           CASE WHEN v.current
                THEN date(v.created_at / 1000, 'unixepoch', 'localtime', '+30 days') END,
           CASE WHEN v.current THEN 30 END,
           COALESCE((SELECT SUM(l.amount_cents) FROM invoice_lines l WHERE l.invoice_id = v.id), 0),
           v.created_at, v.updated_at
    FROM (SELECT *, (status = 'draft' AND currency = 'USD') AS current FROM invoices_v4) v;

    CREATE TABLE invoice_lines_v5 (
      id TEXT PRIMARY KEY,
      invoice_id TEXT NOT NULL REFERENCES invoices(id),
      position INTEGER NOT NULL,
      kind TEXT NOT NULL CHECK (kind IN ('time', 'retainer', 'manual')),
      entry_id TEXT UNIQUE,
      project_name TEXT NOT NULL DEFAULT '',
      description TEXT NOT NULL,
      started_at INTEGER,
      ended_at INTEGER,
      quantity_hundredths INTEGER NOT NULL,
      unit TEXT NOT NULL DEFAULT '',
      rate_cents INTEGER NOT NULL,
      amount_cents INTEGER NOT NULL
    );

    INSERT INTO invoice_lines_v5 (id, invoice_id, position, kind, entry_id, project_name,
                                  description, started_at, ended_at, quantity_hundredths, unit,
                                  rate_cents, amount_cents)
    SELECT lower(hex(randomblob(16))), invoice_id,
           ROW_NUMBER() OVER (PARTITION BY invoice_id ORDER BY started_at, entry_id) - 1,
           'time', entry_id, project_name, description, started_at, ended_at,
           MAX(1, ((ended_at - started_at) * 100 + 1800000) / 3600000),
           'hrs', CAST(round(rate * 100) AS INTEGER), amount_cents
    FROM invoice_lines;

    UPDATE invoice_lines_v5
    SET amount_cents = (quantity_hundredths * rate_cents + 50) / 100
    WHERE invoice_id IN (SELECT id FROM invoices WHERE status = 'draft' AND legacy = 0);
    UPDATE invoices
    SET total_cents = COALESCE((SELECT SUM(l.amount_cents) FROM invoice_lines_v5 l
                                WHERE l.invoice_id = invoices.id), 0)
    WHERE status = 'draft' AND legacy = 0;

    DROP TABLE invoice_lines;
    DROP TABLE invoices_v4;
    ALTER TABLE invoice_lines_v5 RENAME TO invoice_lines;
    CREATE INDEX idx_invoice_lines_invoice ON invoice_lines(invoice_id, position);
    CREATE INDEX idx_invoices_status ON invoices(status);
  )sql");
}

// Version 6: legacy invoices removed (their entries become billable again)
// and the issuer's details as printed kept on each invoice.
db::Result<void> step6_drop_legacy_invoices(db::Connection& conn) {
  // A missing profile row reads as empty texts rather than failing the NOT
  // NULL columns, which would leave the file unopenable.
  return conn.exec(R"sql(
    UPDATE time_entries SET invoice_id = NULL
    WHERE invoice_id IN (SELECT id FROM invoices WHERE legacy = 1);
    DELETE FROM invoice_lines WHERE invoice_id IN (SELECT id FROM invoices WHERE legacy = 1);
    DELETE FROM invoices WHERE legacy = 1;
    ALTER TABLE invoices DROP COLUMN legacy;
    ALTER TABLE invoices ADD COLUMN from_name TEXT NOT NULL DEFAULT '';
    ALTER TABLE invoices ADD COLUMN from_address TEXT NOT NULL DEFAULT '';
    ALTER TABLE invoices ADD COLUMN from_email TEXT;
    ALTER TABLE invoices ADD COLUMN from_phone TEXT;
    UPDATE invoices
    SET from_name = COALESCE(json_extract(issuer_json, '$.name'), ''),
        from_address = COALESCE(json_extract(issuer_json, '$.address'), ''),
        from_email = json_extract(issuer_json, '$.email'),
        from_phone = json_extract(issuer_json, '$.phone')
    WHERE issuer_json IS NOT NULL;
    UPDATE invoices
    SET from_name = COALESCE((SELECT name FROM invoice_profile WHERE id = 1), ''),
        from_address = COALESCE((SELECT address FROM invoice_profile WHERE id = 1), ''),
        from_email = (SELECT email FROM invoice_profile WHERE id = 1),
        from_phone = (SELECT phone FROM invoice_profile WHERE id = 1)
    WHERE issuer_json IS NULL;
  )sql");
}

// Version 7: clients can be archived and carry notes.
db::Result<void> step7_client_archive(db::Connection& conn) {
  // Both columns allow NULL and have no default, so existing clients read as not archived and
  // without notes. archived_at is separate from deleted_at, so a query that filters on deleted_at
  // alone still returns archived clients.
  return conn.exec(R"sql(
    ALTER TABLE clients ADD COLUMN archived_at INTEGER;
    ALTER TABLE clients ADD COLUMN notes TEXT;
  )sql");
}

// Version 8: breaks, scheduled or taken.
db::Result<void> step8_breaks(db::Connection& conn) {
  // Where foreign keys are enforced, deleting a segment keeps the break and only clears its
  // segment_id. due_at, started_at and ended_at may each be NULL, so a comparison on one of them
  // passes over the breaks that lack it. source and status have no CHECK, so the database accepts
  // whatever text the writer gives.
  return conn.exec(R"sql(
    CREATE TABLE breaks (
      id TEXT PRIMARY KEY,
      source TEXT NOT NULL,
      schedule_id TEXT,
      due_at INTEGER,
      planned_ms INTEGER NOT NULL,
      status TEXT NOT NULL,
      snoozes INTEGER NOT NULL DEFAULT 0,
      started_at INTEGER,
      ended_at INTEGER,
      segment_id INTEGER REFERENCES segments(id) ON DELETE SET NULL,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL
    );
    CREATE INDEX breaks_started_at ON breaks(started_at);
    CREATE INDEX breaks_due_at ON breaks(due_at);
  )sql");
}

// Version 9: coding-agent tracking, withdrawn again by version 10. Kept so
// that files written by the release that had it upgrade through the same path.
db::Result<void> step9_agent_tables(db::Connection& conn) {
  // Files from version 8 or earlier pass through here too, although the next step removes
  // everything again; that is why step 10 can drop these objects without IF EXISTS. The key of
  // agent_transitions lets a job record the same state at the same moment once, and a plain second
  // insert of it fails. agent_job_id is added without a foreign key, and existing entries get NULL
  // in it.
  return conn.exec(R"sql(
    CREATE TABLE agent_jobs (
      id TEXT PRIMARY KEY,
      source TEXT NOT NULL,
      agent TEXT NOT NULL,
      pane_key TEXT NOT NULL,
      project_id TEXT NOT NULL,
      cwd TEXT NOT NULL,
      started_at INTEGER NOT NULL,
      stopped_at INTEGER,
      reviewed_at INTEGER,
      state TEXT NOT NULL,
      state_since INTEGER NOT NULL,
      output_known INTEGER NOT NULL DEFAULT 0,
      last_output_at INTEGER,
      last_seen_at INTEGER NOT NULL,
      confirmed INTEGER NOT NULL DEFAULT 0,
      confidence TEXT,
      created_at INTEGER NOT NULL,
      updated_at INTEGER NOT NULL
    );
    CREATE INDEX agent_jobs_started_at ON agent_jobs(started_at);
    CREATE INDEX agent_jobs_pane ON agent_jobs(pane_key, started_at);
    CREATE INDEX agent_jobs_project ON agent_jobs(project_id, started_at);
    CREATE TABLE agent_transitions (
      job_id TEXT NOT NULL REFERENCES agent_jobs(id) ON DELETE CASCADE,
      at INTEGER NOT NULL,
      state TEXT NOT NULL,
      PRIMARY KEY (job_id, at, state)
    );
    CREATE TABLE agent_focus (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      pane_key TEXT NOT NULL,
      project_id TEXT NOT NULL,
      agent TEXT NOT NULL,
      started_at INTEGER NOT NULL,
      ended_at INTEGER NOT NULL
    );
    CREATE INDEX agent_focus_started_at ON agent_focus(started_at);
    CREATE INDEX agent_focus_pane ON agent_focus(pane_key, started_at);
    ALTER TABLE time_entries ADD COLUMN agent_job_id TEXT;
    CREATE INDEX idx_time_entries_agent_job ON time_entries(agent_job_id);
  )sql");
}

// Version 10: agent entries and tables removed. Lines billing agent entries on
// drafts survive as manual lines; on issued invoices they stay as printed.
db::Result<void> step10_drop_agent_data(db::Connection& conn) {
  // The statements find agent rows through time_entries, so the entries themselves are deleted
  // only after everything that refers to them has been cleared. Draft lines lose their entry and
  // times but keep quantity, rate and amount, so the invoice totals still hold. Lines on other
  // invoices keep an entry_id that no longer matches an entry, which is possible because that
  // column has no foreign key. The guard on invoiced time does not interfere, as it fires on
  // updates and not on deletes. The index goes before agent_job_id because SQLite refuses to drop
  // an indexed column, and agent_transitions goes before the agent_jobs it references.
  return conn.exec(R"sql(
    UPDATE invoice_lines
    SET kind = 'manual', entry_id = NULL, started_at = NULL, ended_at = NULL
    WHERE entry_id IN (SELECT id FROM time_entries WHERE source = 'agent')
      AND invoice_id IN (SELECT id FROM invoices WHERE status = 'draft');
    UPDATE segments SET entry_id = NULL
    WHERE entry_id IN (SELECT id FROM time_entries WHERE source = 'agent');
    DELETE FROM suggestions WHERE entry_id IN (SELECT id FROM time_entries WHERE source = 'agent');
    DELETE FROM entry_events WHERE entry_id IN (SELECT id FROM time_entries WHERE source = 'agent');
    DELETE FROM entry_embeddings
    WHERE entry_id IN (SELECT id FROM time_entries WHERE source = 'agent');
    DELETE FROM classify_jobs
    WHERE entry_id IN (SELECT id FROM time_entries WHERE source = 'agent');
    DELETE FROM time_entries WHERE source = 'agent';
    DROP INDEX idx_time_entries_agent_job;
    ALTER TABLE time_entries DROP COLUMN agent_job_id;
    DROP TABLE agent_transitions;
    DROP TABLE agent_jobs;
    DROP TABLE agent_focus;
  )sql");
}

using Step = db::Result<void> (*)(db::Connection&);

// steps[n - 1] takes a file from version n - 1 to n.
constexpr std::array<Step, kSchemaVersion> kSteps = {
    step1_first_schema,     step2_first_invoices,  step3_guard_allows_deleted_project,
    step4_replace_colours,  step5_second_invoices, step6_drop_legacy_invoices,
    step7_client_archive,   step8_breaks,          step9_agent_tables,
    step10_drop_agent_data,
};

// Takes a file from version n - 1 to n, with n from 1 to kSchemaVersion. An error at any point
// returns through TRY before the commit, so the transaction is given up and the file keeps both
// its old tables and its old number. A step must not begin or commit a transaction of its own,
// since it already runs inside this one.
db::Result<void> run_step(db::Connection& conn, int n, const MigrationOptions& options) {
  // IMMEDIATE: the step writes, so it waits for the busy time-out instead of
  // failing later on a stale snapshot.
  auto tx = TRY(db::Transaction::begin(conn, db::Transaction::Kind::Immediate));
  // The table counts from 0 and versions from 1, so n = 5 calls kSteps[4], which is
  // step5_second_invoices. Raising kSchemaVersion needs a new function at the end of kSteps: the
  // array takes its size from that constant, and a missing entry would compile as a null pointer
  // and be called here.
  TRY(kSteps[n - 1](conn));
  // An empty std::function tests as false, so normal runs skip this. The hook sees the tables as
  // the step left them while user_version still reads n - 1, and an error from it abandons the
  // step just as a failing statement would.
  if (options.inside_step) TRY(options.inside_step(conn, n));
  TRY(conn.exec(fmt::format("PRAGMA user_version = {};", n)));
  // A commit that fails is returned as the error of the step, and migrate then starts no further
  // one.
  return tx.commit();
}

}  // namespace

db::Result<int> schema_version(db::Connection& conn) {
  // SQLite starts this header field at 0, so a new file reads as version 0 without any table being
  // looked up.
  return conn.query_value<int>(R"sql(PRAGMA user_version;)sql");
}

// Default options mean the newest version and no hook.
db::Result<void> migrate(db::Connection& conn) { return migrate(conn, MigrationOptions{}); }

// Stops at the first step that fails and returns its error; the steps before it stay committed, so
// a second call goes on from there. Calling it on a file that is already at the target runs no
// step and succeeds.
db::Result<void> migrate(db::Connection& conn, const MigrationOptions& options) {
  // The version is read once, outside any transaction, and the loop counts on from it. This relies
  // on no other connection migrating the file in the meantime.
  const int version = TRY(schema_version(conn));
  // A target above kSchemaVersion is cut down to it, because kSteps has no function beyond that
  // index.
  const int target = std::min(options.target_version, kSchemaVersion);
  // A file at version 3 with target 10 runs steps 4 to 10, each in its own transaction. At version
  // 12 the loop would start at 13, past the target, so nothing runs. The lower bound of 1 keeps a
  // negative user_version from indexing before the start of kSteps.
  for (int n = std::max(version + 1, 1); n <= target; ++n) TRY(run_step(conn, n, options));
  return {};
}

// Can be called at every opening, since IF EXISTS and IF NOT EXISTS turn repeated calls into
// no-ops. It must come after migrate on a new file, as time_entries does not exist before step 1.
// IF NOT EXISTS looks at the name alone: a changed definition under an old name would never reach
// files that already have that index, so a changed index needs a new name and a DROP of the old
// one, as with the category index here.
db::Result<void> ensure_query_indexes(db::Connection& conn) {
  // Entry building asks for entries that end after the start of its window
  // and start before its end; without the first index that walks the
  // start-time index from the beginning of the data, and with the end alone
  // it reads every later entry's row to check its start. It replaces the
  // end-only index of earlier versions. Deleting or filtering by a category finds its
  // entries through the second (projects have idx_time_entries_project); it
  // holds only entries that have a category, so that clearing the links of a
  // deleted category's many entries only takes them out of it rather than
  // also filing each one again under NULL. It replaces the full index that
  // earlier versions of the program made. The third holds every column a
  // report by entry reads, so a year's report is one pass over an index
  // instead of a table lookup per entry. Not part of any version step: an
  // index changes no stored meaning, so a file of this version gains them at
  // the program's next opening.
  return conn.exec(R"sql(
    DROP INDEX IF EXISTS idx_time_entries_ended_at;
    CREATE INDEX IF NOT EXISTS idx_time_entries_span ON time_entries(ended_at, started_at);
    DROP INDEX IF EXISTS idx_time_entries_category;
    CREATE INDEX IF NOT EXISTS idx_time_entries_category_linked ON time_entries(category_id)
      WHERE category_id IS NOT NULL;
    CREATE INDEX IF NOT EXISTS idx_time_entries_report
      ON time_entries(started_at, deleted_at, status, billable, ended_at, project_id, category_id);
  )sql");
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Only seeding in this code reads it, so an edit here changes the files created
// afterwards and leaves the categories of existing files alone.
const std::vector<DefaultCategory>& default_categories() {
  // The position in the list becomes the sort value, so inserting an entry in the middle moves all
  // later ones. The last field of an entry is written to billable_default.
  static const std::vector<DefaultCategory> categories = {
      {"Coding", "#75a4e5", "Writing, reviewing, debugging code",
       "Apply when writing, reviewing, or debugging code, using an IDE, terminal, or code editor.", true},
      {"Research", "#56c2b1", "Documentation and technical research",
       "Reading documentation, investigating solutions, exploring tools and libraries.", true},
      {"Communication", "#52b788", "Email, chat, and messaging",
       "Email, Slack, Discord, async messaging, team coordination.", false},
      {"Design", "#df84b5", "UI/UX, visual design, assets",
       "Working in Figma, design tools, creating mockups, UI components, styling.", true},
      {"Writing", "#e4817d", "Docs, articles, specifications",
       "Writing prose, documentation, specifications, blog posts, proposals.", true},
      {"Planning", "#9aa6b4", "Roadmaps, tasks, issue tracking",
       "Project planning, issue trackers, linear, github issues, backlog management.", true},
      {"Administrative", "#bfa181", "Invoicing, accounts, setup",
       "Administrative tasks, billing, accounts, dev environment setup, file management.", false},
      {"Meetings", "#707bf0", "Calls, video conferences, syncs",
       "Zoom, Google Meet, video calls, live client meetings, team syncs.", true},
      {"Learning", "#66b1df", "Courses, tutorials, reading",
       "Tutorials, educational courses, learning new frameworks and concepts.", false},
      {"Review", "#9b87df", "Pull requests, code review",
       "Reviewing pull requests, inspecting diffs, giving feedback on changes.", true},
      {"Debugging", "#e97e7b", "Bug reproduction, profiling, fixing",
       "Tracking bugs, stepping through debuggers, profiling performance bottlenecks.", true},
  };
  return categories;
}

// Adds the whole list on each call without looking for existing rows, and each row gets a new id,
// so a second call would store every category twice. The first failing row ends the loop with its
// error; undoing the rows already inserted is left to the caller's transaction.
db::Result<void> seed_default_categories(db::Connection& conn) {
  // One prepared statement serves all rows. It runs within step 1, so it can name only columns
  // that step 1 creates: a column that a later step adds to categories does not exist yet at this
  // point and must be filled by that step. ?9 appears twice, which makes created_at and updated_at
  // equal.
  auto st = TRY(conn.prepare(R"sql(
    INSERT INTO categories (id, name, color, description, ai_prompt, billable_default,
                            counts_as_work, archived, sort, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9, ?9)
  )sql"));
  // Read once before the loop so that all the categories carry the same time.
  const std::int64_t now = activity::now_ms();
  int sort = 0;
  for (const DefaultCategory& c : default_categories()) {
    // Raised before use, so the first category, Coding, gets 1 and the eleventh, Debugging, gets
    // 11.
    ++sort;
    // SQLite refuses new bindings on a statement that has run and was not reset. Before the first
    // row the reset has nothing to undo.
    TRY(st.reset());
    // The arguments follow the parameter numbers ?1 to ?9. The plain 1 is ?7, counts_as_work, so
    // every default category starts as work, including those that are not billable; archived is
    // the literal 0 in the SQL.
    TRY(st.bind_all(util::uuid_v7(), c.name, c.color, c.description, c.ai_prompt, c.billable, 1, sort, now));
    TRY(st.run());
  }
  return {};
}

}  // namespace activity
