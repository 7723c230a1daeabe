/*
 * Decides whether a rule matches an activity segment, and turns hint text into rules that can be
 * stored. match_rule trims the pattern and passes it to one matcher per kind, each of which reads
 * its own fields of the segment. derive_hint_rules splits, trims and deduplicates the text, then
 * classify_hint picks a kind for each line. replace_hint_rules stores that outcome through
 * insert_rule, and list_project_rules reads rules back together with the apps assigned to the
 * project.
 */
#include "projects/rules.h"

#include <cstdlib>
#include <unordered_set>

#include <re2/re2.h>

#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace projects {
namespace {

// A rule compiled at every call may not hold more than this much automaton;
// a pattern over the limit counts as one that does not compile.
constexpr std::int64_t kUserRegexMaxMem = 1 << 20;

// Folds A to Z only and ignores the locale; the bytes of non-ASCII UTF-8 characters pass through
// unchanged.
char lower_byte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_byte(a[i]) != lower_byte(b[i])) return false;
  }
  return true;
}

std::string_view drop_prefix(std::string_view s, std::string_view prefix) {
  if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

// Removes all slashes at the end: "/srv/app//" becomes "/srv/app". Text made of slashes alone
// becomes empty, and match_rule treats an empty pattern as no match.
std::string_view drop_trailing_slashes(std::string_view s) {
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

// Scheme (anything up to the first "://") and a leading "www." removed.
std::string_view address_without_scheme(std::string_view s) {
  if (auto p = s.find("://"); p != std::string_view::npos) s.remove_prefix(p + 3);
  return drop_prefix(s, "www.");
}

const RE2& domain_re() {
  static const RE2 re(R"((?i)^[a-z0-9-]+(\.[a-z0-9-]+)*\.[a-z]{2,}$)");
  return re;
}

// The bundle id is tried first, but a different one does not rule out a match by app name.
bool matches_app(std::string_view pattern, const activity::Segment& s) {
  if (s.bundle_id && ascii_iequal(*s.bundle_id, pattern)) return true;
  return ascii_iequal(s.app, pattern);
}

bool matches_domain(std::string_view pattern, const activity::Segment& s) {
  if (!s.domain) return false;
  const std::string domain = util::ascii_lower(*s.domain);
  const std::string want = util::ascii_lower(pattern);
  // The added dot keeps the match on a label boundary: "docs.example.com" ends with
  // ".example.com", "myexample.com" does not.
  return domain == want || domain.ends_with("." + want);
}

bool matches_url_prefix(std::string_view pattern, const activity::Segment& s) {
  if (!s.url) return false;
  return address_without_scheme(*s.url).starts_with(address_without_scheme(pattern));
}

bool matches_path_prefix(std::string_view pattern, const activity::Segment& s) {
  std::string expanded(pattern);
  if (pattern.size() > 1 && pattern.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    // If HOME is unset or not valid UTF-8, the pattern keeps its tilde and can still match text
    // that is written with one.
    if (home != nullptr && util::is_valid_utf8(home)) {
      // substr(2) drops "~/": with HOME "/Users/ann", "~/Code/acme" becomes
      // "/Users/ann/Code/acme".
      expanded = std::string(home) + "/" + std::string(pattern.substr(2));
    }
  }
  if (s.url) {
    std::string_view path = *s.url;
    if (path.size() >= 7 && path.starts_with("file://")) path.remove_prefix(7);
    if (path.starts_with(expanded)) return true;
  }
  // The title is searched for both spellings, because it may show the full path or the short form
  // with the tilde.
  return s.title.find(expanded) != std::string::npos || s.title.find(pattern) != std::string::npos;
}

bool matches_title_regex(std::string_view pattern, const activity::Segment& s) {
  RE2::Options options;
  options.set_case_sensitive(false);
  // RE2 would otherwise log an error for each pattern that does not compile, and patterns here are
  // compiled anew on every call.
  options.set_log_errors(false);
  options.set_max_mem(kUserRegexMaxMem);
  const RE2 re(pattern, options);
  if (!re.ok()) return false;
  return RE2::PartialMatch(s.title, re);
}

bool matches_title_contains(std::string_view pattern, const activity::Segment& s) {
  return util::to_lower(s.title).find(util::to_lower(pattern)) != std::string::npos;
}

std::vector<std::string_view> split_hint_lines(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the final piece is pushed too. "a,;b"
  // gives "a", "" and "b"; the caller drops the empty one. The pieces are views into text, which
  // must outlive them.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',' || text[i] == ';' || text[i] == '\n') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

// The tests run from most to least specific, and the first that fits wins: path, address with a
// path, bare domain, title text. "github.com/acme/web/" becomes url_prefix "github.com/acme/web",
// while "Example.COM" becomes domain "example.com". The hint itself keeps the line as typed.
HintRule classify_hint(std::string_view piece) {
  HintRule h{.hint = std::string(piece), .match_kind = {}, .pattern = {}};
  // Sets kind and pattern together. Callers check only match_kind before they dereference pattern,
  // so one must never be set without the other.
  auto make = [&](const char* kind, std::string pattern) {
    h.match_kind = kind;
    h.pattern = std::move(pattern);
    return h;
  };
  if (piece.starts_with("/") || piece.starts_with("~/")) {
    return make("path_prefix", std::string(drop_trailing_slashes(piece)));
  }
  std::string_view rest = piece;
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  // Only the part before the first slash has to look like a domain. "localhost/x" fails here and
  // again as a bare domain, and ends up as title text.
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    if (RE2::FullMatch(rest.substr(0, slash), domain_re())) {
      return make("url_prefix", std::string(drop_trailing_slashes(rest)));
    }
  }
  if (RE2::FullMatch(rest, domain_re())) return make("domain", util::ascii_lower(rest));
  // Counts characters, not bytes: "ñá" takes four bytes but is two characters, so it makes no
  // rule.
  if (util::count_scalars(piece) >= 3) return make("title_contains", std::string(piece));
  return h;
}

}  // namespace

bool match_rule(const Rule& rule, const activity::Segment& segment) {
  // The view points into rule.pattern, so no copy is made. Stored patterns may carry blanks at
  // either end; a blank one would otherwise be found in every title.
  const std::string_view pattern = util::trim(rule.pattern);
  if (pattern.empty()) return false;
  const std::string& kind = rule.match_kind;
  if (kind == "app") return matches_app(pattern, segment);
  if (kind == "domain") return matches_domain(pattern, segment);
  if (kind == "url_prefix") return matches_url_prefix(pattern, segment);
  if (kind == "path_prefix") return matches_path_prefix(pattern, segment);
  if (kind == "title_regex") return matches_title_regex(pattern, segment);
  if (kind == "title_contains") return matches_title_contains(pattern, segment);
  return false;
}

util::Result<std::string, std::string> insert_rule(db::Connection& conn, std::string_view match_kind,
                                                   std::string_view pattern,
                                                   const std::optional<std::string>& category_id,
                                                   const std::optional<std::string>& project_id, bool enabled,
                                                   std::string_view origin, std::int64_t now) {
  std::string id = util::uuid_v7();
  // A failed insert returns its error from here, so the id reaches the caller only once the row
  // exists. ?8 fills both timestamps, which start out equal.
  TRY(conn.execute(R"sql(
    INSERT INTO rules (id, match_kind, pattern, category_id, project_id, priority, enabled, origin,
                       created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8, ?8)
  )sql",
                   id, match_kind, pattern, category_id, project_id, enabled, origin, now));
  return id;
}

std::vector<HintRule> derive_hint_rules(std::string_view hints) {
  std::vector<HintRule> out;
  std::unordered_set<std::string> seen;
  for (std::string_view raw : split_hint_lines(hints)) {
    const std::string_view piece = util::trim(raw);
    if (piece.empty()) continue;
    // The lower-case form serves only as the key, and the first spelling is kept: "Foo" followed
    // by "foo" leaves "Foo".
    if (!seen.insert(util::to_lower(piece)).second) continue;
    out.push_back(classify_hint(piece));
  }
  return out;
}

util::Result<void, std::string> replace_hint_rules(db::Connection& conn, std::string_view project_id,
                                                   const std::optional<std::string>& hints,
                                                   std::int64_t now) {
  // Must run before the inserts: the new rows have the same project and origin and would be
  // retired as well. The deleted_at test keeps the time of earlier retirements.
  TRY(conn.execute(R"sql(
    UPDATE rules SET deleted_at = ?2, updated_at = ?2
    WHERE project_id = ?1 AND origin = 'hint' AND deleted_at IS NULL
  )sql",
                   project_id, now));
  const std::optional<std::string> project(std::in_place, project_id);
  // Missing hint text counts as empty, so the old rules are retired and nothing is inserted.
  for (const HintRule& h : derive_hint_rules(hints.value_or(""))) {
    if (!h.match_kind) continue;
    TRY(insert_rule(conn, *h.match_kind, *h.pattern, std::nullopt, project, true, "hint", now));
  }
  return {};
}

util::Result<std::vector<ProjectRule>, std::string> list_project_rules(db::Connection& conn,
                                                                       std::string_view project_id) {
  // `part` puts stored rules (0) ahead of apps (1). Apps all get the time 0, which leaves their id
  // to decide the order among them.
  auto st = TRY(conn.query(R"sql(
    SELECT id, match_kind, pattern, origin FROM (
      SELECT 0 AS part, created_at AS at, id, match_kind, pattern, origin
      FROM rules
      WHERE project_id = ?1 AND enabled = 1 AND deleted_at IS NULL
      UNION ALL
      SELECT 1, 0, 'app:' || id, CASE WHEN kind = 'site' THEN 'domain' ELSE 'app' END,
             display_name, 'app'
      FROM apps
      WHERE default_project_id = ?1 AND deleted_at IS NULL
    )
    ORDER BY part, at, id
  )sql",
                           project_id));
  std::vector<ProjectRule> out;
  // An error while stepping leaves the function at once, so a partly read list is never returned
  // as a result.
  while (TRY(st.step())) {
    out.push_back(ProjectRule{.id = st.get<std::string>(0),
                              .match_kind = st.get<std::string>(1),
                              .pattern = st.get<std::string>(2),
                              .origin = st.get<std::string>(3)});
  }
  return out;
}

}  // namespace projects
