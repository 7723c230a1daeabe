/*
 * Suggests projects the user has not set up yet, from the names that turn up in recorded activity.
 * find_mentions draws names from a segment's address, from paths in its title and from editor
 * titles; discover_candidates adds up the time per lower-cased name across the segments since a
 * given moment. Names that are too brief, already known through a project or rule, or dismissed
 * are left out, and the longest of the rest are returned with a few labels as evidence. Results
 * are ordered so that equal data gives equal output.
 */
#include "projects/discovery.h"
#include "projects/rules.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <re2/re2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "activity/kv_settings.h"
#include "util/try.h"
#include "util/unicode.h"

namespace projects {
namespace {

// 30 minutes; a name with exactly this much time still qualifies.
constexpr std::uint64_t kMinCandidateMs = 1'800'000;
constexpr std::size_t kMaxCandidates = 5;
constexpr std::size_t kMaxEvidence = 3;

// App names as the capture layer reports them: the macOS product names, and on
// Linux the X11 WM_CLASS instance and class names of the same editors (no
// others, so that discovery finds the same names on both systems).
constexpr std::array<std::string_view, 29> kEditors = {
    "Zed", "Code", "Nova", "Xcode", "Cursor", "PyCharm", "WebStorm", "RustRover", "Sublime Text",
    "IntelliJ IDEA", "Android Studio", "Visual Studio Code",
    // Linux
    "zed", "dev.zed.Zed", "code", "code-oss", "Code - OSS", "codium", "VSCodium", "cursor", "sublime_text",
    "Sublime_text", "jetbrains-idea", "jetbrains-idea-ce", "jetbrains-pycharm", "jetbrains-pycharm-ce",
    "jetbrains-webstorm", "jetbrains-rustrover", "jetbrains-studio"};

// Title parts that look like a folder name but are not one. They are compared after lower-casing,
// so entries must be lower-case.
constexpr std::array<std::string_view, 8> kEditorTitleWords = {
    "output", "search", "welcome", "untitled", "settings", "terminal", "extensions", "preferences"};

constexpr std::array<std::string_view, 4> kCodeHosts = {"github.com", "gitlab.com", "codeberg.org",
                                                        "bitbucket.org"};

// First path pieces that lead to the site's own pages, not to an owner. Entries must be
// lower-case, as the owner is lowered before the lookup.
constexpr std::array<std::string_view, 18> kReservedOwners = {
    "new",      "orgs",      "pulls",      "login",       "about",       "issues",
    "topics",   "search",    "explore",    "settings",    "sponsors",    "features",
    "trending", "dashboard", "codespaces", "marketplace", "collections", "notifications"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Accepts 2 to 60 characters: a letter or digit, then 1 to 59 more that may include "_" and "-". A
// file name such as "main.rs" fails on its full stop, and a phrase on its blanks. The expression
// is compiled once, on first use.
const RE2& folder_re() {
  static const RE2 re("^[A-Za-z0-9][A-Za-z0-9_-]{1,59}$");
  return re;
}

// "\s" spelled out as Unicode's White_Space, since RE2's "\s" is ASCII only.
const RE2& title_path_re() {
  // Three parts in a row: a home folder, one of the usual folders for code, and the project's own
  // folder. The last two are the captures.
  static const RE2 re(
      R"((?:~|/Users/[^/\s\x0B\x{85}\p{Z}]+|/home/[^/\s\x0B\x{85}\p{Z}]+)/)"
      R"((Code|code|Projects|projects|src|dev|Developer|developer|repos|git|workspace|Workspace|Sites|work)/)"
      R"(([A-Za-z0-9][A-Za-z0-9._-]*))");
  return re;
}

// Searching goes on after the inserted text, so a replacement that contains the searched text
// can't loop. The searched text must not be empty, as that is found at every position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
}

void address_mention(const std::string& url, std::vector<Mention>& out) {
  std::string_view rest = url;
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  if (rest.starts_with("www.")) rest.remove_prefix(4);
  constexpr std::string_view kDelimiters = "/?#";
  const std::size_t host_end = rest.find_first_of(kDelimiters);
  if (host_end == std::string_view::npos) return;
  const std::string_view host = rest.substr(0, host_end);
  rest.remove_prefix(host_end + 1);
  const std::size_t owner_end = rest.find_first_of(kDelimiters);
  // An address that ends after the owner names no repository.
  if (owner_end == std::string_view::npos) return;
  const std::string_view owner = rest.substr(0, owner_end);
  rest.remove_prefix(owner_end + 1);
  std::string_view repo = rest.substr(0, rest.find_first_of(kDelimiters));
  while (repo.ends_with(".git")) repo.remove_suffix(4);
  // An empty repository comes from an address such as "github.com/org/", with nothing after the
  // last slash.
  if (!contains(kCodeHosts, host) || owner.empty() || repo.empty()) return;
  if (contains(kReservedOwners, util::ascii_lower(owner))) return;
  out.push_back(Mention{std::string(repo), fmt::format("{}/{}/{}", host, owner, repo)});
}

// Each match moves the input past itself, so a title with several paths gives a mention for each.
// The pieces point into the title and are copied into the mention.
void title_path_mentions(const std::string& title, std::vector<Mention>& out) {
  re2::StringPiece input(title.data(), title.size());
  re2::StringPiece folder_piece;
  re2::StringPiece project_piece;
  while (RE2::FindAndConsume(&input, title_path_re(), &folder_piece, &project_piece)) {
    const std::string_view folder(folder_piece.data(), folder_piece.size());
    std::string_view project(project_piece.data(), project_piece.size());
    // The pattern lets a name end in punctuation, so "~/code/site..." is first read as "site..."
    // and cut back to "site".
    while (!project.empty() && (project.back() == '-' || project.back() == '.' || project.back() == '_')) {
      project.remove_suffix(1);
    }
    if (project.empty()) continue;
    // The label starts with "~/" whichever home folder matched, so the long and short spellings of
    // one path gather time under one label.
    out.push_back(Mention{std::string(project), fmt::format("~/{}/{}", folder, project)});
  }
}

void editor_mentions(const activity::Segment& s, std::vector<Mention>& out) {
  if (!contains(kEditors, s.app)) return;
  std::string title = s.title;
  replace_all(title, " — ", " - ");
  replace_all(title, " – ", " - ");
  const std::string app = util::ascii_lower(s.app);
  std::size_t start = 0;
  while (start <= title.size()) {
    std::size_t end = title.find(" - ", start);
    if (end == std::string::npos) end = title.size();
    const std::string_view part = util::trim(std::string_view(title).substr(start, end - start));
    if (RE2::FullMatch(part, folder_re())) {
      const std::string lower = util::ascii_lower(part);
      // Editors often put their own name in the title, which must not become a project.
      if (lower != app && !contains(kEditorTitleWords, lower))
        out.push_back(Mention{std::string(part), std::string(part)});
    }
    // Skips the three characters of " - ". After the last part this passes the end of the title
    // and stops the loop.
    start = end + 3;
  }
}

// Keys of every project name and every project rule's last path piece and
// whole pattern, deleted rows aside.
db::Result<std::unordered_set<std::string>> known_name_keys(db::Connection& conn) {
  std::unordered_set<std::string> known;
  auto projects = TRY(conn.query("SELECT name FROM projects WHERE deleted_at IS NULL"));
  while (TRY(projects.step())) known.insert(normalize_name_key(projects.get<std::string>(0)));
  auto rules =
      TRY(conn.query("SELECT pattern FROM rules WHERE deleted_at IS NULL AND project_id IS NOT NULL"));
  while (TRY(rules.step())) {
    // Kept in a variable because the trimmed view below points into it.
    const std::string pattern = rules.get<std::string>(0);
    std::string_view trimmed = pattern;
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    if (auto slash = trimmed.rfind('/'); slash != std::string_view::npos) trimmed.remove_prefix(slash + 1);
    // A pattern "github.com/org/site/" adds "site" here and "githubcomorgsite" on the next line. A
    // pattern without a slash is used whole.
    known.insert(normalize_name_key(trimmed));
    known.insert(normalize_name_key(pattern));
  }
  return known;
}

// Time in milliseconds for one name. The total counts a segment once, while labels gain time per
// mention and can add up to more. The ordered maps matter: finish relies on their key order to
// settle ties.
struct Tally {
  std::uint64_t total = 0;
  std::map<std::string, std::uint64_t> forms;
  std::map<std::string, std::uint64_t> labels;
};

ProjectCandidate finish(const std::string& key, const Tally& t) {
  ProjectCandidate c{.key = key, .name = {}, .evidence = {}, .ms = t.total};
  std::uint64_t best = 0;
  for (const auto& [form, ms] : t.forms) {
    // Forms come in ascending byte order, so ">=" keeps the greater on a tie.
    if (ms >= best) {
      best = ms;
      c.name = form;
    }
  }
  std::vector<std::pair<std::string, std::uint64_t>> labels(t.labels.begin(), t.labels.end());
  // A stable sort leaves labels with equal time in byte order, so the evidence kept does not vary.
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (std::size_t i = 0; i < labels.size() && i < kMaxEvidence; ++i) c.evidence.push_back(labels[i].first);
  return c;
}

}  // namespace

// Reduces a name to its letters and numbers, in any script, and lower-cases it: "My-Site 2"
// becomes "mysite2". Names that differ just in case, blanks or punctuation thus share a key, and a
// name without letters or numbers gives an empty one.
std::string normalize_name_key(std::string_view text) {
  std::string kept;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    // U8_NEXT moves the index past the character, so its start is kept for copying the original
    // bytes.
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // A negative value marks ill-formed UTF-8, which is left out of the key.
    if (c < 0) continue;
    const auto type = u_charType(c);
    const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    if (numeric || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) kept.append(text.substr(start, i - start));
  }
  return util::to_lower(kept);
}

// The order matters to discover_candidates, which credits a segment's time to the first spelling
// of a name: the address comes before the title. One name can appear more than once in the result.
std::vector<Mention> find_mentions(const activity::Segment& segment) {
  std::vector<Mention> out;
  if (segment.url) address_mention(*segment.url, out);
  title_path_mentions(segment.title, out);
  editor_mentions(segment, out);
  return out;
}

// Selects by start, so a segment that began before the given moment is left out even if it ran
// past it. The id settles the order of equal starts.
db::Result<std::vector<activity::Segment>> segments_since(db::Connection& conn, std::int64_t since) {
  auto st = TRY(conn.query(fmt::format("SELECT {} FROM segments WHERE started_at >= ?1 AND kind != 'break' "
                                       "ORDER BY started_at ASC, id ASC",
                                       activity::kSegmentColumns),
                           since));
  std::vector<activity::Segment> out;
  while (TRY(st.step())) out.push_back(TRY(activity::read_segment_row(st)));
  return out;
}

db::Result<std::vector<ProjectCandidate>> discover_candidates(db::Connection& conn, std::int64_t since) {
  const auto known = TRY(known_name_keys(conn));
  const std::set<std::string> dismissed = activity::load_dismissed_suggestions(conn);
  const auto segments = TRY(segments_since(conn, since));

  std::unordered_map<std::string, Tally> tallies;
  std::unordered_set<std::string> seen_in_segment;
  for (const activity::Segment& s : segments) {
    // Segments that are still open or have no length add no time. This also keeps the difference
    // below positive, as the unsigned cast needs.
    if (!s.ended_at || *s.ended_at <= s.started_at) continue;
    const auto ms = static_cast<std::uint64_t>(*s.ended_at - s.started_at);
    seen_in_segment.clear();
    for (Mention& m : find_mentions(s)) {
      std::string key = util::to_lower(m.name);
      // Looked up before the key is moved away on the next line.
      Tally& t = tallies[key];
      // A ten-minute segment naming "site" in both address and title adds 600'000 to the total,
      // not twice that.
      if (seen_in_segment.insert(std::move(key)).second) {
        t.total += ms;
        t.forms[m.name] += ms;
      }
      // Outside the test above, so that both the address and the path of one segment can serve as
      // evidence.
      t.labels[m.label] += ms;
    }
  }

  std::vector<ProjectCandidate> out;
  for (const auto& [key, tally] : tallies) {
    if (tally.total < kMinCandidateMs) continue;
    // The two checks use different keys. Candidate "my-site" is known if a project "My Site"
    // exists, as both reduce to "mysite", but it is dismissed only under its exact lower-cased
    // form.
    if (known.contains(normalize_name_key(key)) || dismissed.contains(key)) continue;
    out.push_back(finish(key, tally));
  }
  // The hash map has no fixed order. Keys are unique, so sorting by time and then key leaves no
  // ties.
  std::sort(out.begin(), out.end(), [](const ProjectCandidate& a, const ProjectCandidate& b) {
    return a.ms != b.ms ? a.ms > b.ms : a.key < b.key;
  });
  // Cut after sorting, so the names with the most time are the ones that stay.
  if (out.size() > kMaxCandidates) out.resize(kMaxCandidates);
  return out;
}

}  // namespace projects
