/*
 * Pins down what match_rule accepts for each rule kind and how derive_hint_rules sorts lines of
 * text into kinds. Small builders make a segment or rule with only the fields a case needs, and
 * tables of cases run through one loop each. Path rules depend on the HOME variable, so their
 * tests set it through a guard that puts the old value back. Two further tests feed title_regex
 * patterns that are costly to run or to compile.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "projects/rules.h"

namespace projects {
namespace {

// Leaves bundle id, domain and address unset, so a case sees them only if it adds them through one
// of the with_ helpers.
activity::Segment seg(std::string app, std::string title) {
  activity::Segment s;
  s.app = std::move(app);
  s.title = std::move(title);
  s.kind = "activity";
  return s;
}

Rule rule(std::string kind, std::string pattern) {
  Rule r;
  r.match_kind = std::move(kind);
  r.pattern = std::move(pattern);
  return r;
}

// Sets HOME for the length of a scope, or unsets it when given null, and restores the earlier
// state at the end, including "not set". The environment belongs to the whole process, so code on
// other threads would see the change too.
class HomeGuard {
 public:
  explicit HomeGuard(const char* home) {
    // Copies the text: the pointer from getenv may no longer be valid after the setenv or unsetenv
    // that follows.
    if (const char* old = std::getenv("HOME")) old_ = old;
    if (home)
      setenv("HOME", home, 1);
    else
      unsetenv("HOME");
  }
  ~HomeGuard() {
    if (old_)
      setenv("HOME", old_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

struct MatchCase {
  const char* name;
  Rule rule;
  activity::Segment segment;
  bool matches;
};

// This helper and the two below take the segment by value and return it, so a case can be written
// as one nested expression.
activity::Segment with_bundle(activity::Segment s, std::string b) {
  s.bundle_id = std::move(b);
  return s;
}
activity::Segment with_domain(activity::Segment s, std::string d) {
  s.domain = std::move(d);
  return s;
}
activity::Segment with_url(activity::Segment s, std::string u) {
  s.url = std::move(u);
  return s;
}

TEST(MatchRule, EachKindAgainstItsField) {
  // Three cases turn on how letters are folded. App names fold ASCII only, so "É" and "é" differ.
  // Titles are lower-cased in full, so the Greek pair matches. Lower-casing "STRASSE" gives
  // "strasse", which is not found in "straße", because "ß" is not expanded to "ss".
  const MatchCase cases[] = {
      {"app: bundle id with a trailing blank, other case", rule("app", "com.acme.Editor "),
       with_bundle(seg("Editor", ""), "COM.ACME.EDITOR"), true},
      {"app: name matches despite another bundle id", rule("app", "editor"),
       with_bundle(seg("Editor", ""), "org.other"), true},
      {"app: only ASCII letters fold", rule("app", "ÉDITOR"), seg("éditor", ""), false},
      {"app: neither bundle nor name", rule("app", "Mail"), with_bundle(seg("Editor", ""), "Mail2"), false},
      {"domain: exact", rule("domain", "Example.com"), with_domain(seg("B", ""), "example.COM"), true},
      {"domain: subdomain", rule("domain", "example.com"), with_domain(seg("B", ""), "docs.example.com"),
       true},
      {"domain: longer name without a dot", rule("domain", "example.com"),
       with_domain(seg("B", ""), "myexample.com"), false},
      {"domain: segment without a domain", rule("domain", "example.com"), seg("example.com", ""), false},
      {"url_prefix: scheme and www ignored", rule("url_prefix", "http://www.example.com/acme"),
       with_url(seg("B", ""), "https://example.com/acme/board"), true},
      {"url_prefix: path is case-sensitive", rule("url_prefix", "http://www.example.com/Acme"),
       with_url(seg("B", ""), "https://example.com/acme/board"), false},
      {"url_prefix: no address", rule("url_prefix", "example.com"), seg("B", "example.com"), false},
      {"title_regex: case-insensitive search", rule("title_regex", "ac+me\\s+web"),
       seg("B", "Notes — ACME  Web"), true},
      {"title_regex: does not compile", rule("title_regex", "[acme"), seg("B", "[acme"), false},
      {"title_contains: full lower-case mapping", rule("title_contains", "ACME"), seg("B", "the acme board"),
       true},
      {"title_contains: non-ASCII case", rule("title_contains", "STRASSE"), seg("B", "straße"), false},
      {"title_contains: Greek", rule("title_contains", "ΑΘΗΝΑ"), seg("B", "αθηνα trip"), true},
      {"unknown kind", rule("App", "Editor"), seg("Editor", ""), false},
      {"blank pattern never matches", rule("title_contains", "  \t"), seg("B", "  \t"), false},
  };
  // A mismatch is reported with the name of its case, and the loop goes on to the remaining ones.
  for (const auto& c : cases) {
    EXPECT_EQ(match_rule(c.rule, c.segment), c.matches) << c.name;
  }
}

TEST(MatchRule, PathPrefixExpandsHome) {
  HomeGuard home("/Users/ann");
  const Rule r = rule("path_prefix", "~/Code/acme");
  EXPECT_TRUE(match_rule(r, seg("Term", "vim /Users/ann/Code/acme/src/main.rs")));
  EXPECT_TRUE(match_rule(r, with_url(seg("B", ""), "file:///Users/ann/Code/acme/readme.html")));
  // Matches through the pattern as written, since this title holds the tilde and not the expanded
  // path.
  EXPECT_TRUE(match_rule(r, seg("Term", "cd ~/Code/acme")));
  EXPECT_FALSE(match_rule(r, seg("Term", "/Users/bob/Code/acme")));
  // An address that does not begin with the path still lets the title decide.
  EXPECT_TRUE(match_rule(r, with_url(seg("B", "~/Code/acme/x"), "https://example.com")));
  EXPECT_TRUE(match_rule(rule("path_prefix", "/srv/app"), seg("Term", "tail /srv/app/log")));
}

// Without HOME there is nothing to expand, so only a title with the literal tilde matches and the
// full path does not.
TEST(MatchRule, PathPrefixWithoutHomeKeepsTheTilde) {
  HomeGuard home(nullptr);
  const Rule r = rule("path_prefix", "~/Code/acme");
  EXPECT_TRUE(match_rule(r, seg("Term", "cd ~/Code/acme")));
  EXPECT_FALSE(match_rule(r, seg("Term", "/Users/ann/Code/acme")));
}

TEST(MatchRule, CatastrophicRegexRunsInLinearTime) {
  // A backtracking engine would never finish these; RE2 answers at once.
  const std::string title = std::string(100000, 'a') + "!";
  // The title ends in "!b", so no run of "a" reaches the end and the match must fail. Such a
  // failure is what makes a backtracking engine try every way of dividing the run.
  EXPECT_FALSE(match_rule(rule("title_regex", "(a+)+$"), seg("B", title + "b")));
  EXPECT_TRUE(match_rule(rule("title_regex", "(a|aa)+!$"), seg("B", title)));
  EXPECT_FALSE(match_rule(rule("title_regex", "(x+x+)+y"), seg("B", std::string(50000, 'x'))));
}

TEST(MatchRule, OversizedRegexCountsAsNotCompiling) {
  // Would match if it compiled, but its automaton is over the size limit.
  EXPECT_FALSE(match_rule(rule("title_regex", "\\pL{1000}"), seg("B", std::string(1000, 'a'))));
  // The same repeat count with a small character class stays under the limit, so the count alone
  // is not what rejects the pattern above. \pL covers the letters of all scripts and needs far
  // more states for each repeat.
  EXPECT_TRUE(match_rule(rule("title_regex", "[a-z]{1000}"), seg("B", std::string(1000, 'a'))));
}

struct HintCase {
  const char* text;
  std::vector<HintRule> expected;
};

TEST(DeriveHintRules, ClassifiesEachLine) {
  // With its defaults, h("ab") describes a line that is kept but makes no rule.
  auto h = [](const char* hint, std::optional<std::string> kind = {},
              std::optional<std::string> pattern = {}) {
    return HintRule{hint, std::move(kind), std::move(pattern)};
  };
  // The rows also cover the separators. Splitting happens at the line feed, so the carriage return
  // of a CRLF stays on the piece until trimming removes it. " \r\n;,\t" holds nothing but blanks
  // and separators and yields no lines. "ÄBC" and "äbc" count as repeats, because the comparison
  // of lines lower-cases non-ASCII letters too.
  const HintCase cases[] = {
      {"~/Code/acme/, github.com/acme/web/, Example.COM, Acme redesign, ab",
       {h("~/Code/acme/", "path_prefix", "~/Code/acme"),
        h("github.com/acme/web/", "url_prefix", "github.com/acme/web"),
        h("Example.COM", "domain", "example.com"), h("Acme redesign", "title_contains", "Acme redesign"),
        h("ab")}},
      {"ab,~/Code/x/,Foo\nfoo",
       {h("ab"), h("~/Code/x/", "path_prefix", "~/Code/x"), h("Foo", "title_contains", "Foo")}},
      {"https://docs.acme.io/guide/;http://acme.io",
       {h("https://docs.acme.io/guide/", "url_prefix", "docs.acme.io/guide"),
        h("http://acme.io", "domain", "acme.io")}},
      // An upper-case scheme is not a scheme; the line falls through to a title.
      {"HTTPS://acme.io", {h("HTTPS://acme.io", "title_contains", "HTTPS://acme.io")}},
      {" \r\n;,\t", {}},
      {"/srv/app//\r\nlocalhost/x\nñá",
       {h("/srv/app//", "path_prefix", "/srv/app"), h("localhost/x", "title_contains", "localhost/x"),
        h("ñá")}},
      {"ÄBC;äbc", {h("ÄBC", "title_contains", "ÄBC")}},
  };
  for (const auto& c : cases) {
    const auto got = derive_hint_rules(c.text);
    // A different count ends the test here, because the loop below uses positions in got to index
    // c.expected.
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].hint, c.expected[i].hint) << c.text;
      EXPECT_EQ(got[i].match_kind, c.expected[i].match_kind) << c.text << " line " << i;
      EXPECT_EQ(got[i].pattern, c.expected[i].pattern) << c.text << " line " << i;
    }
  }
}

}  // namespace
}  // namespace projects
