/*
 * Builds a SQLite file holding 52 weeks of invented but plausible tracked time, and hands
 * benchmarks a cached copy of it. One seeded random stream feeds a generator that writes clients,
 * projects and rules first, then day after day of segments grouped into entries, and at the end
 * the applications, sites and invoices it gathered on the way. The days depend on ids loaded
 * before them, and the closing tables depend on what the days recorded, so the phases cannot be
 * swapped. The public functions at the bottom create the schema, run the generator in one
 * transaction, and publish the result under a versioned name by renaming it into place.
 */
#include "one_year_db.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "activity/migrations.h"
#include "activity/rollups.h"
#include "activity/schema.h"
#include "activity/segment.h"
#include "ai/rule_votes.h"
#include "util/fnv.h"
#include "util/try.h"

#ifndef HOURLARK_BENCH_DATA_DIR
// Used when HOURLARK_BENCH_DATA is unset or empty. As a relative path it is resolved against the
// directory the benchmark is started from.
#define HOURLARK_BENCH_DATA_DIR "bench-data"
#endif

namespace bench {
namespace {

namespace fs = std::filesystem;

// Bump when the generated data changes, so stale caches are not reused.
constexpr int kGeneratorVersion = 3;
// All random choices come from one stream started here. Adding, removing or moving a single draw
// changes everything generated after it, which calls for a new kGeneratorVersion.
constexpr std::uint64_t kSeed = 0x686f75726c61726bULL;
// write_year finds weekdays by counting from this day, so it has to be a Monday at midnight UTC.
constexpr std::int64_t kFirstDayMs = 1717372800000;  // Monday 2024-06-03 00:00 UTC
constexpr std::int64_t kDayMs = 86'400'000;
// Gives 260 weekdays and 364 calendar days. The invoice code divides the latter into 30-day
// blocks: 364 / 30 = 12.
constexpr int kWeeks = 52;

// splitmix64: tiny, fast and the same on every platform and library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  std::int64_t range(std::int64_t lo, std::int64_t hi) {
    // Needs lo <= hi, since the span hi - lo + 1 is the divisor. range(4, 18) takes the remainder
    // by 15, which is 0 to 14, and adds 4.
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // Keeps the top 53 bits and divides by 2^53, the precision of a double, so the result lies in
  // [0, 1) and never rounds up to 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  bool chance(double p) { return unit() < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    // The list must not be empty: range(0, -1) would divide by zero.
    return v[static_cast<size_t>(range(0, static_cast<std::int64_t>(v.size()) - 1))];
  }

 private:
  std::uint64_t s_;
};

// A version-7 shaped id from a given time and the generator's random bits.
std::string uuid_at(std::int64_t ms, Rng& rng) {
  // Drawn in one declaration, so a always takes the earlier value of the stream and b the later
  // one.
  const std::uint64_t a = rng.next(), b = rng.next();
  // The low 48 bits of the time fill the first two groups, so ids sort by time as text.
  // kFirstDayMs gives 018fdb65-4c00-7 and then random digits.
  const std::uint64_t t = static_cast<std::uint64_t>(ms) & 0xffffffffffffULL;
  // The 7 is the version digit. 0x8000 over 14 random bits sets the variant, so the fourth group
  // begins with 8, 9, a or b.
  return fmt::format("{:08x}-{:04x}-7{:03x}-{:04x}-{:012x}", t >> 16, t & 0xffff, a & 0xfff,
                     0x8000 | ((a >> 12) & 0x3fff), b & 0xffffffffffffULL);
}

// The order matters as well as the content: make_sites and the repository names pick from this
// list by index, not at random.
const std::vector<std::string> kWords = {
    "cache",   "parser", "invoice",  "sync",    "layout",   "router",  "session",   "token",
    "upload",  "export", "search",   "filter",  "report",   "billing", "profile",   "schema",
    "queue",   "worker", "timeline", "sidebar", "chart",    "import",  "account",   "webhook",
    "config",  "logger", "metrics",  "budget",  "calendar", "review",  "payment",   "client",
    "storage", "render", "theme",    "locale",  "backup",   "index",   "migration", "socket",
};
const std::vector<std::string> kVerbs = {
    "Fix", "Add", "Refactor", "Speed up", "Remove", "Document", "Test", "Rename", "Split", "Cache",
};
const std::vector<std::string> kExts = {"ts", "tsx", "rs", "cpp", "h", "py", "go", "md", "sql", "css"};
const std::vector<std::string> kPeople = {"Ana",   "Ben",   "Chloé", "Dmitri", "Eva",
                                          "Farid", "Greta", "Hiro",  "Ines",   "Jonas"};

// Each kind needs at least one entry in kDesktopApps, because app_of takes a remainder by the
// number of applications of that kind.
enum class AppKind { Editor, Terminal, Browser, Mail, Chat, Video, Design, Docs, Files, Sheet };

// The name is what segments and seen_apps carry. The bundle is the identifier in the apps table
// and the pattern of the application rules.
struct DesktopApp {
  std::string name, bundle;
  AppKind kind;
};

// Windows keep pointers to these elements, so the list has to stay unchanged for the whole run.
const std::vector<DesktopApp> kDesktopApps = {
    {"Code", "com.microsoft.VSCode", AppKind::Editor},
    {"Zed", "dev.zed.Zed", AppKind::Editor},
    {"IntelliJ IDEA", "com.jetbrains.intellij", AppKind::Editor},
    {"Sublime Text", "com.sublimetext.4", AppKind::Editor},
    {"Xcode", "com.apple.dt.Xcode", AppKind::Editor},
    {"Terminal", "com.apple.Terminal", AppKind::Terminal},
    {"iTerm2", "com.googlecode.iterm2", AppKind::Terminal},
    {"Ghostty", "com.mitchellh.ghostty", AppKind::Terminal},
    {"Firefox", "org.mozilla.firefox", AppKind::Browser},
    {"Safari", "com.apple.Safari", AppKind::Browser},
    {"Chromium", "org.chromium.Chromium", AppKind::Browser},
    {"Mail", "com.apple.mail", AppKind::Mail},
    {"Thunderbird", "org.mozilla.thunderbird", AppKind::Mail},
    {"Slack", "com.tinyspeck.slackmacgap", AppKind::Chat},
    {"Discord", "com.hnc.Discord", AppKind::Chat},
    {"Messages", "com.apple.MobileSMS", AppKind::Chat},
    {"zoom.us", "us.zoom.xos", AppKind::Video},
    {"FaceTime", "com.apple.FaceTime", AppKind::Video},
    {"Figma", "com.figma.Desktop", AppKind::Design},
    {"Sketch", "com.bohemiancoding.sketch3", AppKind::Design},
    {"Obsidian", "md.obsidian", AppKind::Docs},
    {"Pages", "com.apple.iWork.Pages", AppKind::Docs},
    {"Notes", "com.apple.Notes", AppKind::Docs},
    {"Finder", "com.apple.finder", AppKind::Files},
    {"Preview", "com.apple.Preview", AppKind::Files},
    {"Numbers", "com.apple.iWork.Numbers", AppKind::Sheet},
    {"LibreOffice Calc", "org.libreoffice.script", AppKind::Sheet},
};

// Site families: how a page title of that site reads.
enum class SiteKind { CodeHost, Tracker, Docs, Search, Forum, News, Tool };

struct Site {
  std::string domain;
  SiteKind kind;
};

// The well-known sites come first on purpose: site_of favours the first three of each kind, so
// they outweigh the generated tail.
std::vector<Site> make_sites() {
  std::vector<Site> sites = {
      {"github.com", SiteKind::CodeHost},        {"gitlab.com", SiteKind::CodeHost},
      {"linear.app", SiteKind::Tracker},         {"app.asana.com", SiteKind::Tracker},
      {"developer.mozilla.org", SiteKind::Docs}, {"docs.python.org", SiteKind::Docs},
      {"en.cppreference.com", SiteKind::Docs},   {"sqlite.org", SiteKind::Docs},
      {"duckduckgo.com", SiteKind::Search},      {"www.google.com", SiteKind::Search},
      {"stackoverflow.com", SiteKind::Forum},    {"news.ycombinator.com", SiteKind::News},
      {"calendar.google.com", SiteKind::Tool},   {"mail.google.com", SiteKind::Tool},
  };
  // The long tail: documentation of libraries, blogs, forums and tools.
  const std::vector<std::string> tlds = {"dev", "io", "org", "com", "net", "rs"};
  // Docs stands twice, so two fifths of the generated sites are documentation.
  const std::vector<SiteKind> kinds = {SiteKind::Docs, SiteKind::Forum, SiteKind::News, SiteKind::Tool,
                                       SiteKind::Docs};
  // For i = 41 the word is "parser" (41 % 40 = 1), the ending "io" (41 / 40 = 1) and the prefix
  // "blog." (41 % 3 = 2), giving blog.parserjs.io as a Forum site.
  for (size_t i = 0; sites.size() < 280; ++i) {
    const std::string& w = kWords[i % kWords.size()];
    const std::string& tld = tlds[(i / kWords.size()) % tlds.size()];
    const std::string prefix = i % 3 == 0 ? "docs." : (i % 3 == 1 ? "" : "blog.");
    sites.push_back({prefix + w + "js." + tld, kinds[i % kinds.size()]});
  }
  return sites;
}

// Task kinds: the eleven default categories in sort order.
enum Cat {
  // The values index category_ids, category_billable and the weights in pick_category, so all of
  // these have to change together. Coding is 0 here but has sort 1 in the table.
  Coding,
  Research,
  Communication,
  Design,
  Writing,
  Planning,
  Admin,
  Meetings,
  Learning,
  Review,
  Debugging,
  kCatCount
};

// What the generator keeps in memory about a project, so that window titles, rules and invoices
// can use it without reading the database back.
struct Project {
  std::string id, name, repo, prefix;
  // An index into client_ids, not an id. Empty means in-house work, which is never billable.
  std::optional<int> client;
  bool billable;
  // Whole currency units per hour; write_invoices turns it into cents. It is 0 for in-house
  // projects, whose database column stays null.
  double rate;
  std::vector<std::string> files;
  std::vector<projects::Rule> rules;  // the rules the user wrote for it
};

// State shared by all steps of one generation. write_year is the entry point; the other methods
// rely on the statements, ids and projects it prepares first. The connection is only referenced
// and must outlive the generator.
struct Generator {
  Rng rng{kSeed};
  db::Connection& conn;
  std::vector<std::string> category_ids;
  std::array<bool, kCatCount> category_billable{};
  // Windows point into this list, so it must not grow or be reordered after construction.
  std::vector<Site> sites = make_sites();
  std::vector<Project> projects;
  std::vector<std::string> client_ids;
  OneYearCounts counts;

  // First and last time each application or site was seen.
  struct Seen {
    // A first of 0 means not seen yet, which works because real times here are far above zero.
    std::int64_t first = 0, last = 0;
  };
  // Keyed by application name and by site domain. Sites are later written in key order, so their
  // rows do not depend on which was visited first.
  std::map<std::string, Seen> seen_apps, seen_sites;

  db::Statement insert_segment, insert_entry, insert_suggestion, insert_job, insert_event;

  // Billable approved entries awaiting their monthly invoice, per (month, client).
  struct Billed {
    // A copy of all that an invoice line needs, taken while the entry is written, so invoicing
    // reads no entries back.
    std::string entry_id, project_name, description;
    std::int64_t started_at, ended_at;
    double rate;
  };
  // The month is a 30-day block counted from kFirstDayMs and the client an index into client_ids.
  // The sorted keys make write_invoices go month by month, which keeps invoice numbers in date
  // order.
  std::map<std::pair<int, int>, std::vector<Billed>> billed;

  explicit Generator(db::Connection& c) : conn(c) {}

  // The tables must exist already. Each statement is prepared once and reused for every row, with
  // the parameter numbers matching the order of the bind_all calls.
  db::Result<void> prepare() {
    insert_segment = TRY(conn.prepare(R"sql(
      INSERT INTO segments (app, title, kind, label, started_at, ended_at, reviewed, bundle_id,
                            url, domain, entry_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql"));
    insert_entry = TRY(conn.prepare(R"sql(
      INSERT INTO time_entries (id, started_at, ended_at, description, description_origin,
                                category_id, project_id, status, approved_by, source, billable,
                                invoice_id, created_at, updated_at, deleted_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15))sql"));
    // ?12 is used twice, so created_at and updated_at share one bound value. The job statement
    // below does the same with ?5 for next_at and created_at.
    insert_suggestion = TRY(conn.prepare(R"sql(
      INSERT INTO suggestions (id, entry_id, field, value_id, confidence, raw_confidence, tier,
                               rationale, engine, model_version, outcome, created_at, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12))sql"));
    insert_job = TRY(conn.prepare(R"sql(
      INSERT INTO classify_jobs (id, entry_id, kind, state, attempts, next_at, created_at,
                                 updated_at)
      VALUES (?1, ?2, 'classify', ?3, ?4, ?5, ?5, ?6))sql"));
    insert_event = TRY(conn.prepare(R"sql(
      INSERT INTO entry_events (id, entry_id, kind, actor, payload, at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql"));
    return {};
  }

  // Filled by load_categories, because the rules hold category ids that are only known by then.
  std::vector<projects::Rule> app_rules;  // the application defaults as rules

  db::Result<void> load_categories() {
    // The seeded ids and times come from the clock: fix them so that every
    // generation writes the same bytes.
    const std::int64_t seeded = kFirstDayMs - 60 * kDayMs;
    // Sort numbers start at 1. Each category gets a time one millisecond after the previous one,
    // so the ids follow the sort order.
    for (int sort = 1; sort <= kCatCount; ++sort)
      TRY(conn.execute(R"sql(
        UPDATE categories SET id = ?1, created_at = ?2, updated_at = ?2 WHERE sort = ?3)sql",
                       uuid_at(seeded + sort, rng), seeded, sort));
    // Read back in sort order, so that the row at position n belongs to the Cat with value n.
    auto st = TRY(conn.query(R"sql(SELECT id, billable_default FROM categories ORDER BY sort)sql"));
    while (TRY(st.step())) {
      // The current size is the index the id is about to get, so the flag must be stored before
      // the push_back.
      category_billable[category_ids.size()] = st.get<bool>(1);
      category_ids.push_back(st.get<std::string>(0));
    }
    if (category_ids.size() != kCatCount) return std::unexpected("default categories missing");
    // Has to wait for the loop above: default_category looks up category_ids.
    app_rules = app_default_rules();
    return {};
  }

  // Clients go in first because projects refer to them. They are dated 30 days before the first
  // day and projects 20 days before it, so nothing is older than what it refers to.
  db::Result<void> add_catalog() {
    const std::vector<std::string> clients = {"Northwind Traders", "Bluebird Health", "Kestrel Logistics",
                                              "Orchard & Vine", "Lumen Analytics"};
    for (size_t i = 0; i < clients.size(); ++i) {
      // One second apart, so that creation times and ids keep the order of the list.
      const std::int64_t t = kFirstDayMs - 30 * kDayMs + static_cast<std::int64_t>(i) * 1000;
      client_ids.push_back(uuid_at(t, rng));
      TRY(conn.execute(R"sql(
        INSERT INTO clients (id, name, email, address, default_rate, currency, created_at,
                             updated_at)
        VALUES (?1, ?2, ?3, ?4, ?5, 'USD', ?6, ?6))sql",
                       client_ids.back(), clients[i], fmt::format("billing@client{}.example", i),
                       fmt::format("{} Main Street\nSpringfield", 100 + i * 7),
                       90.0 + 10.0 * static_cast<double>(i), t));
    }
    const std::vector<std::string> names = {
        "Atlas API",       "Beacon Mobile",   "Cobalt Billing",  "Delta Dashboard", "Ember Site",
        "Fjord Sync",      "Garnet Search",   "Harbor Portal",   "Iris Reports",    "Juniper CLI",
        "Kite Onboarding", "Lark Internal",   "Maple Migration", "Nova Analytics",  "Onyx Design System",
        "Pine Docs",       "Quartz Payments", "Raven Infra",     "Sable Admin",     "Open source"};
    const std::vector<std::string> colors = {"#75a4e5", "#56c2b1", "#52b788", "#df84b5", "#e4817d",
                                             "#9aa6b4", "#bfa181", "#707bf0", "#66b1df", "#9b87df"};
    for (size_t i = 0; i < names.size(); ++i) {
      Project p;
      const std::int64_t t = kFirstDayMs - 20 * kDayMs + static_cast<std::int64_t>(i) * 1000;
      p.id = uuid_at(t, rng);
      p.name = names[i];
      std::string first = names[i].substr(0, names[i].find(' '));
      // "Atlas API" becomes the repository atlas-cache and the ticket prefix ATL. Both end up in
      // window titles, where the project's rules look for them.
      p.repo = fmt::format("{}-{}", first, kWords[i % kWords.size()]);
      std::transform(p.repo.begin(), p.repo.end(), p.repo.begin(), ::tolower);
      p.prefix = first.substr(0, 3);
      std::transform(p.prefix.begin(), p.prefix.end(), p.prefix.begin(), ::toupper);
      // Fifteen projects over five clients give each client three: project 7 goes to client 7 % 5
      // = 2.
      if (i < 15) p.client = static_cast<int>(i % client_ids.size());  // the rest are in-house
      p.billable = p.client.has_value();
      // Rates climb by 5 per project, from 80 for the first to 150 for the fifteenth.
      p.rate = p.client ? 80.0 + 5.0 * static_cast<double>(i) : 0.0;
      const std::vector<std::string> dirs = {"src", "src/api", "src/ui", "tests", "docs", "lib"};
      for (int f = 0; f < 40; ++f)
        p.files.push_back(
            fmt::format("{}/{}_{}.{}", rng.pick(dirs), rng.pick(kWords), rng.pick(kWords), rng.pick(kExts)));
      TRY(conn.execute(R"sql(
        INSERT INTO projects (id, client_id, name, color, description, ai_hints, status,
                              billable_default, hourly_rate, created_at, updated_at)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'active', ?7, ?8, ?9, ?9))sql",
                       p.id, p.client ? std::optional(client_ids[*p.client]) : std::nullopt, p.name,
                       colors[i % colors.size()], fmt::format("Work on {}", p.name),
                       fmt::format("repository {}, tickets {}-", p.repo, p.prefix), p.billable,
                       p.client ? std::optional(p.rate) : std::nullopt, t));
      // Rules as a user builds them: the repository in window titles, the tracker prefix.
      p.rules = {{uuid_at(t + 1, rng), "title_contains", p.repo, {}, p.id, 10, "hint"},
                 {uuid_at(t + 2, rng),
                  "title_regex",
                  fmt::format("\\b{}-\\d+\\b", p.prefix),
                  {},
                  p.id,
                  5,
                  "manual"}};
      // The same rules stay in p.rules, so follow_rules votes with exactly what the database
      // holds. The regular expression for ATL matches a tracker title such as "ATL-17 Fix cache
      // parser".
      for (const auto& r : p.rules)
        TRY(conn.execute(R"sql(
          INSERT INTO rules (id, match_kind, pattern, project_id, priority, origin, created_at,
                             updated_at)
          VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7))sql",
                         r.id, r.match_kind, r.pattern, r.project_id, r.priority, r.origin, t + 1));
      // Moves p away, so it must stay the last use of it in the loop.
      projects.push_back(std::move(p));
    }
    counts.projects = static_cast<std::int64_t>(projects.size());
    return {};
  }

  std::string phrase() {
    return fmt::format("{} {} {}", rng.pick(kVerbs), rng.pick(kWords), rng.pick(kWords));
  }

  // Borrows the application from kDesktopApps and the site from sites; it owns only the title.
  struct Window {
    const DesktopApp* app;
    std::string title;
    // Null for any window that is not a browser page. Callers test this before writing a url or
    // domain.
    const Site* site = nullptr;
  };

  const DesktopApp& app_of(AppKind kind, const Project& p) {
    // Each project keeps its preferred application of a kind most of the time.
    std::vector<const DesktopApp*> of_kind;
    for (const auto& a : kDesktopApps)
      if (a.kind == kind) of_kind.push_back(&a);
    // The preference comes from a hash of the project id rather than from the random stream, so it
    // is the same on every call without being stored.
    const size_t preferred = util::fnv1a64(p.id) % of_kind.size();
    // The fallback can hit the preferred application again. With three browsers the preferred one
    // gets 0.85 + 0.15 / 3, or 90 percent.
    if (rng.chance(0.85)) return *of_kind[preferred];
    return *of_kind[static_cast<size_t>(rng.range(0, static_cast<std::int64_t>(of_kind.size()) - 1))];
  }

  const Site& site_of(SiteKind kind) {
    std::vector<const Site*> of_kind;
    for (const auto& s : sites)
      if (s.kind == kind) of_kind.push_back(&s);
    // A few sites of a kind take most visits.
    const auto n = static_cast<std::int64_t>(of_kind.size());
    // The min covers kinds with fewer than three sites: the two trackers give range(0, 1). The
    // other 30 percent are spread over all sites of the kind, the first ones included.
    const auto i = rng.chance(0.7) ? rng.range(0, std::min<std::int64_t>(n, 3) - 1) : rng.range(0, n - 1);
    return *of_kind[static_cast<size_t>(i)];
  }

  Window browser(SiteKind kind, const Project& p) {
    const Site& s = site_of(kind);
    Window w{&app_of(AppKind::Browser, p), "", &s};
    // Drawn for every kind, used by some: 1234 is a pull request number as it stands, ticket 334
    // after % 900, and 34 comments after % 300.
    const int n = static_cast<int>(rng.range(1, 4000));
    switch (kind) {
      case SiteKind::CodeHost:
        w.title = rng.chance(0.6) ? fmt::format("{} by {} · Pull Request #{} · acme/{}", phrase(),
                                                rng.pick(kPeople), n, p.repo)
                                  : fmt::format("acme/{}: {}", p.repo, phrase());
        break;
      case SiteKind::Tracker:
        // The prefix and number form the ticket id that the project's title_regex rule looks for.
        w.title = fmt::format("{}-{} {}", p.prefix, n % 900, phrase());
        break;
      case SiteKind::Docs:
        w.title = fmt::format("{} — {} documentation", rng.pick(kWords), s.domain);
        break;
      case SiteKind::Search:
        w.title = fmt::format("{} {} error - Search", p.repo, rng.pick(kWords));
        break;
      case SiteKind::Forum:
        w.title = fmt::format("How to {}? - {}", phrase(), s.domain);
        break;
      case SiteKind::News:
        w.title = fmt::format("{} ({} comments)", phrase(), n % 300);
        break;
      case SiteKind::Tool:
        w.title = fmt::format("{} | {}", rng.pick(kWords), s.domain);
        break;
    }
    return w;
  }

  // Picks a plausible window for a task. Which titles carry the repository or ticket prefix
  // matters beyond looks, since the project's rules can only match those; meeting and mail titles
  // carry just the project name.
  Window window_for(Cat cat, const Project& p) {
    auto app = [&](AppKind k) { return &app_of(k, p); };
    // Returns a copy and draws only when called, so branches without a file leave the stream
    // alone.
    auto file = [&] { return rng.pick(p.files); };
    // One draw chooses the branch, so the limits below are cumulative. For Coding, 0.55, 0.75 and
    // 0.9 mean 55 percent editor, 20 terminal, 15 browser and 10 chat.
    const double r = rng.unit();
    switch (cat) {
      case Coding:
      case Debugging:
        if (r < 0.55)
          return {app(AppKind::Editor),
                  fmt::format("{}{} — {}", rng.chance(0.3) ? "● " : "", file(), p.repo)};
        if (r < 0.75) {
          const std::vector<std::string> cmds = {"make -j8",  "cargo test", "npm run dev", "git rebase -i",
                                                 "pytest -x", "lldb",       "htop"};
          return {app(AppKind::Terminal), rng.chance(0.5) ? fmt::format("me@work: ~/src/{}", p.repo)
                                                          : fmt::format("{} — {}", rng.pick(cmds), p.repo)};
        }
        // The nested draws split these visits into half documentation and a quarter each of forum
        // and search.
        if (r < 0.9)
          return browser(
              rng.chance(0.5) ? SiteKind::Docs : (rng.chance(0.5) ? SiteKind::Forum : SiteKind::Search), p);
        return {app(AppKind::Chat), fmt::format("#{} - Acme", p.repo)};
      case Review:
        if (r < 0.7) return browser(SiteKind::CodeHost, p);
        return {app(AppKind::Editor), fmt::format("{} — {}", file(), p.repo)};
      case Research:
      case Learning:
        if (r < 0.85)
          return browser(
              rng.chance(0.5) ? SiteKind::Docs : (rng.chance(0.6) ? SiteKind::Forum : SiteKind::News), p);
        return {app(AppKind::Docs), fmt::format("Notes on {}", rng.pick(kWords))};
      case Communication:
        if (r < 0.5)
          return {app(AppKind::Chat), rng.chance(0.5) ? fmt::format("#{} - Acme", rng.pick(kWords))
                                                      : fmt::format("{} (DM) - Acme", rng.pick(kPeople))};
        return {app(AppKind::Mail), rng.chance(0.4)
                                        ? fmt::format("Inbox ({}) — me@example.com", rng.range(0, 60))
                                        : fmt::format("Re: {} — {}", phrase(), p.name)};
      case Meetings:
        return {app(AppKind::Video), fmt::format("{} sync with {}", p.name, rng.pick(kPeople))};
      case Design:
        if (r < 0.75)
          return {app(AppKind::Design), fmt::format("{} screen – {} – Design", rng.pick(kWords), p.name)};
        return browser(SiteKind::Tool, p);
      case Writing:
        if (r < 0.7) return {app(AppKind::Docs), fmt::format("{} {}.md", p.repo, rng.pick(kWords))};
        return browser(SiteKind::Docs, p);
      case Planning:
        if (r < 0.7) return browser(SiteKind::Tracker, p);
        return {app(AppKind::Sheet), fmt::format("{} roadmap.numbers", p.name)};
      // Shares its branch with default, so every value of the enum yields a window.
      case Admin:
      default:
        if (r < 0.4)
          return {app(AppKind::Files),
                  rng.chance(0.5) ? "Downloads" : fmt::format("Invoice-{}.pdf", rng.range(1, 400))};
        if (r < 0.7) return {app(AppKind::Sheet), fmt::format("Expenses {}.numbers", rng.range(2024, 2025))};
        return browser(SiteKind::Tool, p);
    }
  }

  Cat pick_category() {
    // Relative weights in Cat order. They add up to 92, not 100, so Coding gets 30 / 92, about a
    // third of the tasks.
    static const std::array<int, kCatCount> weights = {30, 8, 10, 4, 5, 5, 3, 8, 3, 9, 7};
    int total = 0;
    for (int w : weights) total += w;
    // Walks the weights until x fits. With x = 35, Coding takes off 30 and leaves 5, which is
    // below 8, so the result is Research.
    int x = static_cast<int>(rng.range(0, total - 1));
    for (int c = 0; c < kCatCount; ++c) {
      if (x < weights[static_cast<size_t>(c)]) return static_cast<Cat>(c);
      x -= weights[static_cast<size_t>(c)];
    }
    // Not reached, since x starts below the total; it only gives the function a value on its last
    // path.
    return Coding;
  }

  std::int64_t segment_length_ms() {
    // The three ranges average 5.5, 22 and 137.5 seconds, which makes about 10 seconds per
    // segment. A day of 2,200 segments is then about six hours without meetings.
    const double r = rng.unit();
    if (r < 0.80) return rng.range(2'000, 9'000);
    if (r < 0.99) return rng.range(9'000, 35'000);
    return rng.range(35'000, 240'000);
  }

  // One window with the time it was in front. write_day sets the end after choosing the window,
  // because the length depends on the category.
  struct Seg {
    Window w;
    std::int64_t start, end;
  };

  // Where the user's rules cover an entry, they filled its fields and the
  // user approved what they filled, as the program leaves it (a rule decides
  // at full confidence and approves at once). A rule-filled field is seldom
  // revisited: the user corrects one in kRuleFillCorrected, to what the task
  // really was (debugging in the editor that the Coding default covers), or
  // clears the project of a block that was not project work after all.
  static constexpr double kRuleFillCorrected = 0.03;

  // Overwrites the caller's category or project where the rules reach a vote, and leaves the value
  // alone where they do not. Must run after write_entry has made its own choice.
  void follow_rules(const std::vector<Seg>& segs, Cat cat, const Project& p,
                    std::optional<std::string>& category, std::optional<std::string>& project) {
    // Only this project's rules and the application defaults can match its
    // windows: the titles name no other project's repository or tracker.
    std::vector<projects::Rule> rules = p.rules;
    // The two sets do not compete: project rules name no category and application rules name no
    // project, so each vote below is settled by one of them.
    rules.insert(rules.end(), app_rules.begin(), app_rules.end());
    std::vector<activity::Segment> block;
    for (const auto& s : segs) {
      // Rebuilt in the activity library's own segment type, so that the vote runs through the real
      // rule code and not an imitation of it.
      activity::Segment seg;
      seg.app = s.w.app->name;
      seg.title = s.w.title;
      seg.kind = activity::kKindActivity;
      seg.started_at = s.start;
      seg.ended_at = s.end;
      seg.bundle_id = s.w.app->bundle;
      if (s.w.site) seg.domain = s.w.site->domain;
      block.push_back(std::move(seg));
    }
    if (auto vote = ai::store::rule_vote(rules, block, ai::store::VoteField::Category)) {
      category = vote->rule.category_id;
      // If the rule missed the real task, the correction goes to that task: a Debugging entry
      // filled as Coding becomes Debugging. If the rule was right, a random category stands in for
      // the user's change.
      if (rng.chance(kRuleFillCorrected))
        category = category_ids[static_cast<size_t>(category != category_ids[cat] ? cat : pick_category())];
    }
    if (auto vote = ai::store::rule_vote(rules, block, ai::store::VoteField::Project)) {
      project = vote->rule.project_id;
      if (rng.chance(kRuleFillCorrected)) project.reset();
    }
  }

  // One entry over consecutive segments, as the builder and later edits left it.
  db::Result<void> write_entry(const std::vector<Seg>& segs, Cat cat, const Project& p, int day_index,
                               int working_days, bool building) {
    // segs must not be empty and must be in time order. Short pauses between segments count as
    // part of the entry.
    const std::int64_t start = segs.front().start, end = segs.back().end;
    const std::string id = uuid_at(start, rng);
    // The generated description: the application with the most time and its first titles.
    std::map<std::string, std::int64_t> totals;
    for (const auto& s : segs) totals[s.w.app->name] += s.end - s.start;
    // max_element returns the first of equal maxima, and the map is sorted by name, so a tie goes
    // to the alphabetically first application.
    const std::string top = std::max_element(totals.begin(), totals.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                            })->first;
    std::vector<std::string> titles;
    // Collects up to three different titles in order of appearance. There is at least one, as the
    // top application comes from these same segments.
    for (const auto& s : segs)
      if (s.w.app->name == top && titles.size() < 3 &&
          std::find(titles.begin(), titles.end(), s.w.title) == titles.end())
        titles.push_back(s.w.title);
    std::string description = top;
    if (!titles.empty()) {
      description += ": " + titles[0];
      for (size_t i = 1; i < titles.size(); ++i) description += ", " + titles[i];
    }
    std::string origin = "template";
    // About one entry in twelve carries text the user typed, marked by its origin.
    if (rng.chance(0.08)) {
      description = fmt::format("{} {}", phrase(), p.name);
      origin = "user";
    }

    // The last eight working days are still being worked through. With 250 days these are the
    // indexes from 242 on.
    const bool recent = day_index >= working_days - 8;
    std::string status = "approved";
    // Wins over everything chosen so far: an entry still being built has no real description yet,
    // whoever wrote it.
    if (building) {
      status = "building";
      description = "Untitled session";
      origin = "template";
    } else if (recent) {
      const double r = rng.unit();
      status = r < 0.7 ? "pending" : (r < 0.8 ? "processing" : "approved");
    } else if (rng.chance(0.02)) {
      status = "pending";
    }
    const bool approved = status == "approved";
    // Approved entries are always classified, other finished ones in 30 percent of cases, and a
    // building one never.
    const bool classified = approved || (!building && rng.chance(0.3));
    std::optional<std::string> category, project;
    if (classified) {
      category = category_ids[static_cast<size_t>(rng.chance(0.92) ? cat : pick_category())];
      // Mail, chat and admin work rarely belongs to a project, so it gets one in 30 percent of
      // cases instead of 90.
      const bool has_project = cat != Communication && cat != Admin ? rng.chance(0.9) : rng.chance(0.3);
      if (has_project) project = p.id;
      follow_rules(segs, cat, p, category, project);
    }
    // A billable entry implies p.billable, which add_catalog sets only for projects with a client.
    // That is why p.client can be dereferenced below.
    const bool billable = approved && project && p.billable && category_billable[cat];
    // Deletion only sets a time, one hour after the end. The row and its segments are still
    // written, but the entry is not invoiced.
    const std::optional<std::int64_t> deleted =
        !building && rng.chance(0.01) ? std::optional(end + 3'600'000) : std::nullopt;
    const std::string source = rng.chance(0.04) ? "manual" : "auto";

    // Billable approved time of past months is invoiced to the project's client.
    const int month = static_cast<int>((start - kFirstDayMs) / (30 * kDayMs));
    const int last_month = static_cast<int>((static_cast<std::int64_t>(kWeeks) * 7 * kDayMs) / (30 * kDayMs));
    // With last_month = 12, blocks 0 to 10 are invoiced and the time after them stays unbilled.
    // write_invoices computes the same last_month to tell paid from open, so the two have to
    // agree.
    if (billable && !deleted && month < last_month - 1) {
      billed[{month, *p.client}].push_back({id, p.name, description, start, end, p.rate});
    }

    // Approval comes between one hour and three days after the end. The approval event below
    // reuses this time, so it agrees with updated_at.
    const std::int64_t updated = approved ? end + rng.range(3'600'000, 3 * kDayMs) : end;
    // SQLite refuses new bindings on a statement that has run until it is reset, so every reuse
    // starts this way.
    TRY(insert_entry.reset());
    // invoice_id starts out null; write_invoices fills it in for the billed entries.
    TRY(insert_entry.bind_all(
        id, start, end, description, origin, category, project, status,
        approved ? std::optional<std::string>(rng.chance(0.8) ? "user" : "ai") : std::nullopt, source,
        billable, std::optional<std::string>{}, end, updated, deleted));
    TRY(insert_entry.run());
    ++counts.entries;

    // Comes after the entry's own row, because each segment refers to its id.
    for (const auto& s : segs) {
      TRY(insert_segment.reset());
      std::optional<std::string> url, domain;
      if (s.w.site) {
        domain = s.w.site->domain;
        url = fmt::format("https://{}/{}/{}", s.w.site->domain, rng.pick(kWords), rng.range(1, 9999));
      }
      // The reviewed flag follows the entry: segments of approved entries count as reviewed.
      TRY(insert_segment.bind_all(s.w.app->name, s.w.title, "activity", std::optional<std::string>{}, s.start,
                                  s.end, approved, s.w.app->bundle, url, domain, id));
      TRY(insert_segment.run());
      ++counts.segments;
      note_seen(seen_apps[s.w.app->name], s.start);
      if (s.w.site) note_seen(seen_sites[s.w.site->domain], s.start);
    }

    // Entries waiting in the queue have no suggestions yet.
    if (classified && status != "processing" && rng.chance(0.75))
      TRY(write_suggestions(id, end, category, project));
    // Together with write_suggestions this leaves an entry at most one job: queued here while
    // processing, or done next to its suggestions.
    if (status == "processing") {
      TRY(insert_job.reset());
      TRY(insert_job.bind_all(uuid_at(end, rng), id, "queued", 0, end, end));
      TRY(insert_job.run());
    }
    if (approved) {
      TRY(insert_event.reset());
      TRY(insert_event.bind_all(uuid_at(updated, rng), id, "approved", "user", std::optional<std::string>{},
                                updated));
      TRY(insert_event.run());
    }
    return {};
  }

  static void note_seen(Seen& s, std::int64_t t) {
    // Takes the minimum and maximum, so the result does not depend on the order of calls.
    if (s.first == 0 || t < s.first) s.first = t;
    s.last = std::max(s.last, t);
  }

  // Writes one row for the category and one for the project, even when the value is null, and then
  // the finished job that produced them.
  db::Result<void> write_suggestions(const std::string& entry, std::int64_t at,
                                     const std::optional<std::string>& category,
                                     const std::optional<std::string>& project) {
    // Listing "full" twice gives it two chances in five.
    const std::vector<std::string> engines = {"full", "full", "personal", "rules", "fallback"};
    for (const char* field : {"category", "project"}) {
      const auto& value = std::string(field) == "category" ? category : project;
      // Lies between 0.35 and 0.99. About 22 percent land in the high tier, and the rest split
      // evenly between medium and low.
      const double confidence = 0.35 + 0.64 * rng.unit();
      const std::string tier = confidence > 0.85 ? "high" : (confidence > 0.6 ? "medium" : "low");
      TRY(insert_suggestion.reset());
      // The raw value is 0.05 higher but capped: 0.90 gives 0.95, and 0.97 gives 1.0 rather than
      // 1.02.
      TRY(insert_suggestion.bind_all(
          uuid_at(at, rng), entry, field, value, confidence, std::min(1.0, confidence + 0.05), tier,
          fmt::format("Window titles mention {}", rng.pick(kWords)), rng.pick(engines), "2025.1",
          rng.chance(0.85) ? "accepted" : "changed", at + 60'000));
      TRY(insert_suggestion.run());
      ++counts.suggestions;
    }
    // Finished on the first attempt one minute after the entry ended, the same moment the
    // suggestions carry.
    TRY(insert_job.reset());
    TRY(insert_job.bind_all(uuid_at(at, rng), entry, "done", 1, at, at + 60'000));
    return insert_job.run();
  }

  db::Result<void> write_idle(std::int64_t start, std::int64_t end) {
    // A break has no entry, bundle, url or domain. It skips note_seen and so leaves no trace in
    // the apps table, but it does count as a segment.
    TRY(insert_segment.reset());
    TRY(insert_segment.bind_all("Idle", "", "break", "Idle", start, end, false, std::optional<std::string>{},
                                std::optional<std::string>{}, std::optional<std::string>{},
                                std::optional<std::string>{}));
    TRY(insert_segment.run());
    ++counts.segments;
    return {};
  }

  // A working day: about 2,200 segments from the morning on, a lunch break,
  // tasks of a project and category that last a while, entries cut every
  // handful of segments.
  db::Result<std::int64_t> write_day(std::int64_t day_start, int day_index, int working_days, bool last_day) {
    // Starts between 8:00 and 9:30 UTC, on a whole minute.
    std::int64_t t = day_start + 8 * 3'600'000 + rng.range(0, 90) * 60'000;
    const int total = static_cast<int>(rng.range(1'900, 2'500));
    const int lunch_at = total * 45 / 100;
    int written = 0;
    // Long meeting days end early rather than run into the night.
    const std::int64_t latest = day_start + 19 * 3'600'000;
    // The time limit is tested before an entry starts, not during it. Up to three calls of 40
    // minutes begun just before 19:00 can run to about 21:00.
    while (written < total && t < latest) {
      const Cat cat = pick_category();
      // The first six projects get 60 percent directly plus 6 / 20 of the rest, about 72 percent
      // in all.
      const Project& p = projects[static_cast<size_t>(
          rng.chance(0.6) ? rng.range(0, 5) : rng.range(0, static_cast<std::int64_t>(projects.size()) - 1))];
      // A meeting is a call or two; other tasks run for a few hundred switches.
      int task_left = static_cast<int>(cat == Meetings ? rng.range(1, 3) : rng.range(30, 300));
      while (task_left > 0 && written < total && t < latest) {
        // Never less than one, as the loop condition keeps both limits above zero. Meeting tasks
        // have at most three segments, below the smallest cut of 4, so a task becomes one entry.
        const int chunk = std::min({static_cast<int>(rng.range(4, 18)), task_left, total - written});
        std::vector<Seg> segs;
        for (int i = 0; i < chunk; ++i) {
          Seg s{window_for(cat, p), t, 0};
          // Calls last 10 to 40 minutes instead of seconds.
          if (cat == Meetings)
            s.end = t + rng.range(600'000, 2'400'000);
          else
            s.end = t + segment_length_ms();
          // Now and then one to four minutes pass unrecorded. The gap moves the next start and is
          // not part of any segment.
          t = s.end + (rng.chance(0.003) ? rng.range(60'000, 240'000) : 0);
          segs.push_back(std::move(s));
        }
        written += chunk;
        task_left -= chunk;
        // The same condition that ends the loops, so on the last day only the final entry is left
        // building.
        const bool building = last_day && (written >= total || t >= latest);
        TRY(write_entry(segs, cat, p, day_index, working_days, building));
        // True only for the chunk that crosses the mark, hence one lunch a day. With a total of
        // 2,000 the mark is 900, and going from 895 to 905 triggers it. A day cut short before the
        // mark has none.
        if (written >= lunch_at && written - chunk < lunch_at) {
          const std::int64_t lunch = rng.range(30, 60) * 60'000;
          TRY(write_idle(t, t + lunch));
          t += lunch;
        }
      }
    }
    return t;
  }

  // The default category the user gave an application: editors are for
  // coding, video calls are meetings.
  std::optional<std::string> default_category(AppKind kind) const {
    // Reads category_ids, so load_categories must have filled them first.
    if (kind == AppKind::Editor) return category_ids[Coding];
    if (kind == AppKind::Video) return category_ids[Meetings];
    return std::nullopt;
  }

  // The same defaults as the rules the suggestion worker makes of them.
  std::vector<projects::Rule> app_default_rules() const {
    std::vector<projects::Rule> rules;
    // Gives seven rules, for five editors and two video applications. Their priority of -1 lies
    // below the 10 and 5 of the project rules.
    for (const auto& a : kDesktopApps)
      if (auto category = default_category(a.kind))
        rules.push_back({"app:" + a.bundle, "app", a.bundle, category, std::nullopt, -1, "app"});
    return rules;
  }

  // Must run after the last day, when the first and last times are final. ?6 and ?7 are each bound
  // once and also serve as created_at and updated_at.
  db::Result<void> write_apps() {
    auto st = TRY(conn.prepare(R"sql(
      INSERT INTO apps (id, kind, identifier, display_name, default_category_id, excluded,
                        first_seen, last_seen, created_at, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?6, ?7))sql"));
    for (const auto& a : kDesktopApps) {
      auto it = seen_apps.find(a.name);
      // An application that never came up gets no row, as if it had never been observed.
      if (it == seen_apps.end()) continue;
      const std::optional<std::string> category = default_category(a.kind);
      TRY(st.reset());
      TRY(st.bind_all(uuid_at(it->second.first, rng), "app", a.bundle, a.name, category, it->second.first,
                      it->second.last));
      TRY(st.run());
      ++counts.apps;
    }
    for (const auto& [domain, s] : seen_sites) {
      TRY(st.reset());
      TRY(st.bind_all(uuid_at(s.first, rng), "site", domain, domain, std::optional<std::string>{}, s.first,
                      s.last));
      TRY(st.run());
      ++counts.apps;
    }
    return {};
  }

  // One invoice per client and month with billed time: paid when old, open
  // for the month before last; each entry one time line.
  db::Result<void> write_invoices() {
    // Selecting from clients copies name, email and address into the invoice, so later edits of
    // the client leave it unchanged. The times are bound in milliseconds, and date() wants
    // seconds, hence the division.
    auto inv = TRY(conn.prepare(R"sql(
      INSERT INTO invoices (id, client_id, client_name, client_email, client_address, currency,
                            status, number, issue_date, due_date, terms_days, total_cents,
                            issued_at, paid_at, created_at, updated_at, from_name, from_address,
                            from_email)
      SELECT ?1, c.id, c.name, c.email, c.address, 'USD', ?2, ?3, date(?4 / 1000, 'unixepoch'),
             date(?4 / 1000, 'unixepoch', '+30 days'), 30, ?5, ?4, ?6, ?4, ?4,
             'Sam Example', '1 Example Road', 'sam@example.com'
      FROM clients c WHERE c.id = ?7)sql"));
    auto line = TRY(conn.prepare(R"sql(
      INSERT INTO invoice_lines (id, invoice_id, position, kind, entry_id, project_name,
                                 description, started_at, ended_at, quantity_hundredths, unit,
                                 rate_cents, amount_cents)
      VALUES (?1, ?2, ?3, 'time', ?4, ?5, ?6, ?7, ?8, ?9, 'hrs', ?10, ?11))sql"));
    auto link = TRY(conn.prepare(R"sql(UPDATE time_entries SET invoice_id = ?1 WHERE id = ?2)sql"));
    std::map<int, int> numbers;  // next number per year
    const int last_month = static_cast<int>((static_cast<std::int64_t>(kWeeks) * 7 * kDayMs) / (30 * kDayMs));
    for (const auto& [key, lines] : billed) {
      const auto [month, client] = key;
      // Issued at 9:00 UTC on the first day after the block: block 0 is billed on 2024-07-03.
      const std::int64_t issued = kFirstDayMs + (month + 1) * 30 * kDayMs + 9 * 3'600'000;
      const std::time_t secs = static_cast<std::time_t>(issued / 1000);
      std::tm tm{};
      gmtime_r(&secs, &tm);
      const int year = tm.tm_year + 1900;
      // A new year starts from 0, so its first invoice is number 1. Block 6 is issued on
      // 2024-12-30 and block 7 on 2025-01-29, which opens the second sequence.
      const int number = ++numbers[year];
      const std::string id = uuid_at(issued, rng);
      std::int64_t total = 0;
      struct Priced {
        // Hundredths of an hour, cents per hour, and cents. Integers keep the sums exact.
        std::int64_t q, rate, amount;
      };
      std::vector<Priced> priced;
      // Priced before anything is inserted: the invoice row needs the total, and the lines need
      // the invoice row.
      for (const auto& b : lines) {
        // Rounds to the nearest hundredth of an hour but bills at least one. 90 seconds is 2.5
        // hundredths and becomes 3; 10 seconds would be 0 and becomes 1.
        const std::int64_t q =
            std::max<std::int64_t>(1, ((b.ended_at - b.started_at) * 100 + 1'800'000) / 3'600'000);
        const auto rate = static_cast<std::int64_t>(b.rate * 100 + 0.5);
        // Adding 50 rounds to the nearest cent: 3 hundredths at 8000 cents is 24000, so 240 cents.
        // Summing these rounded amounts makes the total match the printed lines.
        priced.push_back({q, rate, (q * rate + 50) / 100});
        total += priced.back().amount;
      }
      // Blocks 0 to 9 are paid, 20 days after issue and so within the 30-day terms. Block 10, the
      // last one billed, stays open.
      const bool paid = month < last_month - 2;
      TRY(inv.reset());
      TRY(inv.bind_all(id, paid ? "paid" : "open", fmt::format("{}-{:04}", year, number), issued, total,
                       paid ? std::optional(issued + 20 * kDayMs) : std::nullopt,
                       client_ids[static_cast<size_t>(client)]));
      TRY(inv.run());
      for (size_t i = 0; i < lines.size(); ++i) {
        const auto& b = lines[i];
        TRY(line.reset());
        TRY(line.bind_all(uuid_at(issued, rng), id, static_cast<std::int64_t>(i), b.entry_id, b.project_name,
                          b.description, b.started_at, b.ended_at, priced[i].q, priced[i].rate,
                          priced[i].amount));
        TRY(line.run());
        ++counts.invoice_lines;
        // Completes the link in the other direction, so the entry knows its invoice too.
        TRY(link.reset());
        TRY(link.bind_all(id, b.entry_id));
        TRY(link.run());
      }
    }
    // The map holds the last number used in each year, so the next free one is one higher.
    for (const auto& [year, next] : numbers)
      TRY(conn.execute(R"sql(INSERT INTO invoice_sequences (year, next_number) VALUES (?1, ?2))sql", year,
                       next + 1));
    return conn.execute(R"sql(
      UPDATE invoice_profile SET name = 'Sam Example', address = '1 Example Road',
             email = 'sam@example.com', default_terms_days = 30 WHERE id = 1)sql");
  }

  db::Result<std::int64_t> write_year() {
    // These three build on each other: statements, then category ids, then projects. The ids drawn
    // here also set the position of the random stream for all the days.
    TRY(prepare());
    TRY(load_categories());
    TRY(add_catalog());
    // Ten weekdays off (holidays, sick days), the same every run.
    std::set<int> days_off;
    while (days_off.size() < 10) days_off.insert(static_cast<int>(rng.range(0, kWeeks * 5 - 1)));
    // The set drops repeated draws and the loop goes on until ten different days are in it, so
    // this is always 250.
    const int working_days = kWeeks * 5 - static_cast<int>(days_off.size());
    int index = 0;
    std::int64_t end = 0;
    for (int weekday_no = 0; weekday_no < kWeeks * 5; ++weekday_no) {
      if (days_off.count(weekday_no)) continue;
      // Skips weekends: weekday 7 is 7 / 5 * 7 + 7 % 5 = 9 days after the first Monday, the
      // Wednesday of the second week. The division has to come first.
      const std::int64_t day = kFirstDayMs + (weekday_no / 5 * 7 + weekday_no % 5) * kDayMs;
      // The index counts only days worked, so the last one is recognised even when the final
      // weekdays are off.
      end = TRY(write_day(day, index, working_days, index == working_days - 1));
      ++index;
    }
    counts.working_days = index;
    TRY(write_apps());
    TRY(write_invoices());
    return end;
  }
};

// For the functions that return plain values and have no way to report an error to a benchmark.
// generate_one_year_db returns its errors instead.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "one-year database: %s\n", what.c_str());
  std::exit(1);
}

fs::path cache_dir() {
  const char* env = std::getenv("HOURLARK_BENCH_DATA");
  return env && *env ? fs::path(env) : fs::path(HOURLARK_BENCH_DATA_DIR);
}

// The end of the recorded data, read back from a cached file.
db::Result<std::int64_t> recorded_end(const std::string& path) {
  // Read-only, so looking up the end cannot alter the shared cache file.
  auto conn = TRY(db::Connection::open(path, db::Connection::Mode::ReadOnly));
  return conn.query_value<std::int64_t>(R"sql(SELECT max(ended_at) FROM segments)sql");
}

}  // namespace

// Expects a path without a database in it. With journalling off a failed run cannot be rolled
// back, so on an error the file is unusable and has to be thrown away.
db::Result<OneYearCounts> generate_one_year_db(const std::string& path) {
  auto conn = TRY(db::Connection::open(path));
  TRY(activity::migrate(conn));
  TRY(activity::create_stopwatch_tables(conn));
  // A file nobody else sees yet: no journal and a cache that holds it all,
  // so every page is written once.
  TRY(conn.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-2000000;"));
  // Declared after conn, so its prepared statements are destroyed before the connection they
  // belong to.
  Generator gen(conn);
  {
    // One transaction around the whole year, which spares a commit per row and keeps the trigger
    // changes together with the data.
    auto tx = TRY(db::Transaction::begin(conn));
    // Indexing the titles once at the end is several times faster than row by
    // row through the triggers; the triggers come back with their own text.
    std::vector<std::pair<std::string, std::string>> triggers;
    {
      // All trigger texts are read into memory, and the query is closed by the end of this block,
      // before the first one is dropped.
      auto st = TRY(conn.query(R"sql(
        SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'segments'
        ORDER BY name)sql"));
      while (TRY(st.step())) triggers.emplace_back(st.get<std::string>(0), st.get<std::string>(1));
    }
    for (const auto& t : triggers) TRY(conn.exec("DROP TRIGGER \"" + t.first + "\""));
    TRY(gen.write_year());
    // Makes the full-text table index every title from the stored rows, so it has to follow the
    // last insert.
    TRY(conn.exec("INSERT INTO segments_fts(segments_fts) VALUES ('rebuild');"));
    for (const auto& t : triggers) TRY(conn.exec(t.second));
    // As the desktop program leaves the file: its query indexes and the
    // roll-up change tracking (added after the writing, so that no trigger
    // of its own runs for the year's rows).
    TRY(activity::ensure_query_indexes(conn));
    TRY(activity::ensure_rollup_tracking(conn));
    // Has to come before the switch to WAL, as SQLite cannot change the journal mode to it inside
    // a transaction.
    TRY(tx.commit());
  }
  // Left in WAL mode, as the program leaves every file.
  TRY(conn.exec("PRAGMA journal_mode=WAL;"));
  return gen.counts;
}

const OneYearDb& one_year_db() {
  // A local static: the first call in a process generates or opens the cache, and every later call
  // returns the same object, even from several threads.
  static const OneYearDb db = [] {
    const fs::path dir = cache_dir();
    const fs::path path = dir / fmt::format("one-year-v{}.db", kGeneratorVersion);
    std::error_code ec;
    if (!fs::exists(path)) {
      fs::create_directories(dir, ec);
      if (ec) die(fmt::format("cannot create {}: {}", dir.string(), ec.message()));
      // Written under a private name and renamed, so a concurrent run never
      // sees half a file.
      const fs::path tmp = dir / fmt::format(".one-year-{}.db", ::getpid());
      // Clears what an earlier run with the same process id may have left. The error is ignored,
      // because having nothing to remove is the usual case.
      fs::remove(tmp, ec);
      std::fprintf(stderr, "one-year database: generating %s ...\n", path.c_str());
      auto counts = generate_one_year_db(tmp.string());
      if (!counts) die(counts.error());
      // Both names are in one directory, so the rename stays on one file system and happens in a
      // single step. The connection was closed when the generator returned, so the file is
      // complete.
      fs::rename(tmp, path, ec);
      if (ec) die(fmt::format("cannot rename to {}: {}", path.string(), ec.message()));
    }
    // Read from the file in both cases, so a fresh and a cached database report the same end.
    auto end = recorded_end(path.string());
    if (!end) die(fmt::format("{}: {}", path.string(), end.error()));
    return OneYearDb{path.string(), kFirstDayMs, *end};
  }();
  return db;
}

// Gives a benchmark a copy it may change without touching the cache. The directory must exist; an
// activity.db already in it is replaced. The first call may have to generate the whole year.
std::string copy_one_year_db(const std::string& dir) {
  const fs::path target = fs::path(dir) / "activity.db";
  std::error_code ec;
  fs::copy_file(one_year_db().path, target, fs::copy_options::overwrite_existing, ec);
  if (ec) die(fmt::format("cannot copy to {}: {}", target.string(), ec.message()));
  return target.string();
}

}  // namespace bench
