// Test and benchmark support: window titles of several kinds of work, made
// from per-kind templates and words with a fixed generator, so the same
// arguments always give the same rows. Tests and benchmarks only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hourlark_ml::sample {

// One generated row: the finished window title, and the label of the kind it was made from, which
// serves as the expected answer.
struct Title {
  std::string text;
  std::string label;
};

// A kind only views its text. The entries in kinds() are string literals, which live as long as
// the program; text built at run time would have to outlive the table.
struct Kind {
  std::string_view label;
  std::vector<std::string_view> templates;  // "{}" marks a word slot
  std::vector<std::string_view> words;
};

// The table is built on the first call and shared from then on. Its order is part of what titles()
// returns: a smaller `kind_count` takes kinds from the front, so moving an entry, or adding or
// removing a template or word, changes the rows that given arguments produce.
inline const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"Development",
       {"{}.cpp - {} - Code Editor", "Pull request #{}: fix {} in {}", "Terminal - make {} - {}",
        "{}_test.cpp failing: {} - Code Editor", "Build {} failed on branch {}", "Debugger - {} stack in {}"},
       {"parser",    "scheduler", "race",   "lexer",     "cache",  "index",  "socket",
        "compile",   "linker",    "merge",  "refactor",  "thread", "buffer", "query",
        "migration", "schema",    "router", "allocator", "42",     "1187"}},
      {"Correspondence",
       {"Re: {} for {} - Inbox - Mail", "Fwd: {} {} - Mail", "Inbox ({}) - {} - Mail",
        "Draft: {} about {} - Mail", "Chat with {} - {} - Messages", "Meeting invite: {} with {}"},
       {"invoice",  "March",     "contract", "Ada",      "Grace",  "quarterly", "reply",
        "schedule", "lunch",     "renewal",  "proposal", "thanks", "follow-up", "agenda",
        "travel",   "signature", "Linus",    "budget",   "12",     "offer"}},
      {"Design",
       {"{} mockup v{} - Sketch Board", "{} icons - {} - Canvas", "Export {} assets - {}",
        "Colour palette {} - {}", "Prototype {} flow - {}", "{} layout grid - Canvas"},
       {"landing",    "onboarding", "logo",    "typography", "spacing",  "dark", "button", "illustration",
        "wireframe",  "gradient",   "kerning", "vector",     "artboard", "3",    "7",      "hero",
        "navigation", "card",       "modal",   "brand"}},
      {"Research",
       {"{} - Wikipedia - Browser", "{} {} paper pdf - Reader", "Search: {} {} - Browser",
        "Notes on {} and {} - Notebook", "{} survey results - Spreadsheet", "Reading: {} of {}"},
       {"entropy",   "gradient descent", "survey",     "citation", "hypothesis", "dataset",  "regression",
        "sampling",  "statistics",       "literature", "ablation", "baseline",   "Bayesian", "corpus",
        "benchmark", "review",           "theorem",    "lecture",  "abstract",   "appendix"}},
      {"Finance",
       {"Expenses {} {} - Spreadsheet", "Bank - {} transfer - Browser", "Tax return {} - {}",
        "Invoice {} paid - Ledger", "Payroll {} - {} - Ledger", "Receipt {} scan - Files"},
       {"2024",      "April",   "VAT",     "refund",    "ledger",    "balance", "deposit",
        "payroll",   "expense", "audit",   "reconcile", "statement", "salary",  "pension",
        "insurance", "quarter", "receipt", "transfer",  "fees",      "accounts"}},
      {"Meetings",
       {"Video call - {} standup - {}", "{} sync notes - Docs", "Calendar - {} {} - Calendar",
        "1:1 with {} - {}", "Retro {} board - {}", "Call with {} about {}"},
       {"team",    "weekly", "planning", "Ada",      "Grace",  "sprint",  "roadmap",
        "kickoff", "review", "retro",    "standup",  "agenda", "minutes", "Monday",
        "Friday",  "client", "board",    "check-in", "demo",   "Linus"}},
      {"Writing",
       {"{} chapter {} - Docs", "Blog post: {} {} - Editor", "{} draft v{} - Word Processor",
        "Outline for {} - {} - Notes", "Proofreading {} - {}", "Style guide: {} section"},
       {"essay",   "introduction",  "conclusion",    "manuscript", "paragraph", "footnote", "headline",
        "article", "newsletter",    "story",         "edit",       "grammar",   "2",        "5",
        "chapter", "release notes", "documentation", "tutorial",   "preface",   "summary"}},
      {"Admin",
       {"Settings - {} {} - System", "Password reset for {} - Browser", "Backup {} - {} - Files",
        "Install {} update {} - Software", "Printer {} queue - {}", "VPN {} - {} - Network"},
       {"account", "profile", "disk",    "update",   "printer",     "network",    "firewall",
        "storage", "license", "drivers", "keychain", "permissions", "cleanup",    "restart",
        "sync",    "login",   "device",  "router",   "wifi",        "mail server"}},
  };
  return all;
}

// `count` titles of the first `kind_count` kinds, taking the kinds in turn.
inline std::vector<Title> titles(std::size_t count, std::uint64_t seed, std::size_t kind_count = 2) {
  std::uint64_t state = seed;
  // Returns a number from 0 to n - 1, so n must not be 0. Each call moves `state` on, which makes
  // the order of the calls below part of the result: one extra draw would change whatever is drawn
  // after it.
  const auto next = [&state](std::size_t n) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>((z ^ (z >> 31)) % n);
  };
  std::vector<Title> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // `kind_count` must lie between 1 and the size of the table, as it is both the divisor and the
    // bound of the index. With 2, rows 0, 1, 2, 3 are Development, Correspondence, Development,
    // Correspondence, so the kinds stay balanced to within one row.
    const Kind& kind = kinds()[i % kind_count];
    std::string_view pattern = kind.templates[next(kind.templates.size())];
    std::string text;
    // Each pass copies the text before the next slot, adds a drawn word and drops both from the
    // pattern. For "Debugger - {} stack in {}" the first slot is at 11, so 13 characters go and "
    // stack in {}" remains. Words go into `text`, which is not searched, and both slots draw from
    // the same list, so a title can repeat a word.
    for (std::size_t slot; (slot = pattern.find("{}")) != std::string_view::npos;) {
      text.append(pattern.substr(0, slot));
      text.append(kind.words[next(kind.words.size())]);
      pattern.remove_prefix(slot + 2);
    }
    // What follows the last slot, such as " - Code Editor"; empty when the template ends in a
    // slot.
    text.append(pattern);
    // The label is copied into a string of its own, so a row does not depend on the table.
    out.push_back({std::move(text), std::string(kind.label)});
  }
  return out;
}

}  // namespace hourlark_ml::sample
