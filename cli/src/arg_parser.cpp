#include "arg_parser.h"
#include "util/result.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <expected>
#include <optional>
#include <set>

#include <fmt/format.h>

namespace kelo {

namespace {

using Path = std::vector<const CommandSpec*>;

std::string display_name(const ArgSpec& a) {
  if (a.kind == ArgKind::Positional)
    return a.many ? fmt::format("<{}>...", a.value_name) : fmt::format("<{}>", a.value_name);
  if (a.kind == ArgKind::Flag) return "--" + a.long_name;
  return fmt::format("--{} <{}>", a.long_name, a.value_name);
}

// The positional form in usage lines: [NAME] when it may be left out.
std::string usage_positional(const ArgSpec& a) {
  std::string core = a.required ? fmt::format("<{}>", a.value_name) : fmt::format("[{}]", a.value_name);
  return a.many ? core + "..." : core;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max, std::string& why) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) {
    why = text.empty() ? "cannot parse integer from empty string" : "invalid digit found in string";
    return std::nullopt;
  }
  std::uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      why = "invalid digit found in string";
      return std::nullopt;
    }
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (max - d) / 10) {
      why = "number too large to fit in target type";
      return std::nullopt;
    }
    v = v * 10 + d;
  }
  return v;
}

// The usual text-to-double reading: an optional sign, digits with an optional
// fraction and exponent, or inf, infinity and nan; nothing around it.
std::optional<double> parse_decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(text.front());
  if (std::isspace(first)) return std::nullopt;
  for (char c : text)
    if (c == 'x' || c == 'X' || c == 'p' || c == 'P') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

class Parser {
 public:
  Parser(const CommandSpec& root, const std::vector<std::string>& args) : args_(args) {
    path_.push_back(&root);
    levels_.push_back(&root_matches_);
  }

  ParseOutcome run() {
    while (pos_ < args_.size()) {
      const std::string& tok = args_[pos_++];
      if (!only_positionals_ && tok == "--") {
        only_positionals_ = true;
        continue;
      }
      std::optional<ParseOutcome> stop;
      if (!only_positionals_ && tok.size() > 2 && tok.starts_with("--")) {
        stop = long_option(tok);
      } else if (!only_positionals_ && tok.size() > 1 && tok[0] == '-') {
        stop = short_options(tok);
      } else {
        stop = word(tok);
      }
      if (stop) return std::move(*stop);
    }
    return finish();
  }

 private:
  const CommandSpec& current() const { return *path_.back(); }
  const CommandSpec& root() const { return *path_.front(); }

  ParseOutcome help() { return {ParseOutcome::Kind::Help, help_text(path_), {}}; }

  ParseOutcome error(const std::string& message) {
    return {ParseOutcome::Kind::UsageError,
            fmt::format("error: {}\n\nUsage: {}\n\nFor more information, try '--help'.\n", message,
                        usage_line(path_)),
            {}};
  }

  // The argument named so on the current command, else a global of the root.
  struct Found {
    const ArgSpec* arg = nullptr;
    Matches* level = nullptr;
  };
  template <class Pred>
  Found find_arg(Pred pred) {
    for (const auto& a : current().args)
      if (a.kind != ArgKind::Positional && pred(a)) return {&a, levels_.back()};
    for (const auto& a : root().args)
      if (a.global && a.kind != ArgKind::Positional && pred(a)) return {&a, &root_matches_};
    return {};
  }

  std::optional<ParseOutcome> long_option(const std::string& tok) {
    std::string name = tok.substr(2);
    std::optional<std::string> inline_value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "help" && !inline_value) return help();
    if (name == "version" && !inline_value && path_.size() == 1) return version();
    Found f = find_arg([&](const ArgSpec& a) { return a.long_name == name; });
    if (!f.arg) return error(fmt::format("unexpected argument '{}' found", tok));
    return take(f, inline_value);
  }

  std::optional<ParseOutcome> short_options(const std::string& tok) {
    for (std::size_t j = 1; j < tok.size(); ++j) {
      const char c = tok[j];
      if (c == 'h') return help();
      if (c == 'V' && path_.size() == 1) return version();
      Found f = find_arg([&](const ArgSpec& a) { return a.short_name != 0 && a.short_name == c; });
      if (!f.arg) return error(fmt::format("unexpected argument '-{}' found", std::string(1, c)));
      if (!f.arg->takes_value()) {
        if (auto stop = take(f, std::nullopt)) return stop;
        continue;
      }
      std::string rest = tok.substr(j + 1);
      if (rest.starts_with("=")) rest.erase(0, 1);
      return take(f, rest.empty() && j + 1 == tok.size() ? std::nullopt : std::optional<std::string>(rest));
    }
    return std::nullopt;
  }

  ParseOutcome version() {
    return {ParseOutcome::Kind::Version, fmt::format("{} {}\n", root().name, root().version), {}};
  }

  // Stores one flag or option; an option's value is the inline one or the
  // next argument, whatever it looks like.
  std::optional<ParseOutcome> take(const Found& f, std::optional<std::string> inline_value) {
    const ArgSpec& a = *f.arg;
    if (f.level->values.contains(a.id))
      return error(fmt::format("the argument '{}' cannot be used multiple times", display_name(a)));
    if (a.kind == ArgKind::Flag) {
      if (inline_value)
        return error(fmt::format("unexpected value '{}' for '{}' found; no more were expected", *inline_value,
                                 display_name(a)));
      f.level->values[a.id].push_back(ArgValue::of(true));
      given_order_.push_back({f.level, &a});
      return std::nullopt;
    }
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (pos_ < args_.size()) {
      value = args_[pos_++];
    } else {
      return error(fmt::format("a value is required for '{}' but none was supplied", display_name(a)));
    }
    return store(f.level, a, value);
  }

  std::optional<ParseOutcome> store(Matches* level, const ArgSpec& a, const std::string& text) {
    auto converted = convert(a, text);
    if (!converted) return std::move(converted).error();
    level->values[a.id].push_back(std::move(*converted));
    if (level->values[a.id].size() == 1) given_order_.push_back({level, &a});
    return std::nullopt;
  }

  util::Result<ArgValue, ParseOutcome> convert(const ArgSpec& a, const std::string& text) {
    auto refused = [&](const std::string& why) {
      return std::unexpected(error(fmt::format("invalid value '{}' for '{}'{}", text, display_name(a), why)));
    };
    auto possible = [&] {
      std::string list;
      for (const auto& w : a.words) list += (list.empty() ? "" : ", ") + w;
      return fmt::format("\n  [possible values: {}]", list);
    };
    switch (a.value_kind) {
      case ValueKind::Text:
      case ValueKind::Path:
        return ArgValue::of(text);
      case ValueKind::Bool:
        if (text == "true") return ArgValue::of(true);
        if (text == "false") return ArgValue::of(false);
        return refused(possible());
      case ValueKind::Word:
        for (const auto& w : a.words)
          if (w == text) return ArgValue::of(text);
        return refused(possible());
      case ValueKind::U64:
      case ValueKind::U32: {
        std::string why;
        const std::uint64_t max = a.value_kind == ValueKind::U32 ? 0xffffffffULL : ~0ULL;
        if (auto v = parse_unsigned(text, max, why)) return ArgValue::of(*v);
        return refused(": " + why);
      }
      case ValueKind::Decimal:
        if (auto v = parse_decimal(text)) return ArgValue::of(*v);
        return refused(": invalid float literal");
    }
    return refused("");
  }

  std::optional<ParseOutcome> word(const std::string& tok) {
    const CommandSpec& cmd = current();
    if (!cmd.subcommands.empty() && !only_positionals_) {
      if (tok == "help") return help_path();
      const CommandSpec* sub = cmd.find_subcommand(tok);
      if (!sub) return error(fmt::format("unrecognized subcommand '{}'", tok));
      Matches* parent = levels_.back();
      parent->subcommand = tok;
      parent->sub = std::make_unique<Matches>();
      levels_.push_back(parent->sub.get());
      path_.push_back(sub);
      positional_index_ = 0;
      return std::nullopt;
    }
    std::vector<const ArgSpec*> positionals;
    for (const auto& a : cmd.args)
      if (a.kind == ArgKind::Positional) positionals.push_back(&a);
    if (positional_index_ >= positionals.size())
      return error(fmt::format("unexpected argument '{}' found", tok));
    const ArgSpec& a = *positionals[positional_index_];
    if (!a.many) ++positional_index_;
    return store(levels_.back(), a, tok);
  }

  // "help" followed by subcommand names prints the help of the command they name.
  ParseOutcome help_path() {
    Path target = path_;
    while (pos_ < args_.size()) {
      const std::string& name = args_[pos_++];
      const CommandSpec* sub = target.back()->find_subcommand(name);
      if (!sub) return error(fmt::format("unrecognized subcommand '{}'", name));
      target.push_back(sub);
    }
    return {ParseOutcome::Kind::Help, help_text(target), {}};
  }

  ParseOutcome finish() {
    if (current().needs_subcommand && levels_.back()->subcommand.empty()) {
      return {ParseOutcome::Kind::UsageError, help_text(path_), {}};
    }
    for (std::size_t i = 0; i < path_.size(); ++i) {
      const CommandSpec& cmd = *path_[i];
      Matches& m = *levels_[i];
      std::vector<std::string> missing;
      for (const auto& a : cmd.args) {
        if (a.required && !m.values.contains(a.id)) missing.push_back(display_name(a));
      }
      if (!missing.empty()) {
        std::string list;
        for (const auto& n : missing) list += "\n  " + n;
        Path at(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        std::swap(path_, at);
        auto e = error(fmt::format("the following required arguments were not provided:{}", list));
        std::swap(path_, at);
        return e;
      }
    }
    for (const auto& [level, arg] : given_order_) {
      for (const auto& other_id : arg->conflicts) {
        if (!level->values.contains(other_id)) continue;
        const ArgSpec* other = nullptr;
        for (const CommandSpec* c : path_)
          for (const auto& a : c->args)
            if (a.id == other_id) other = &a;
        return error(fmt::format("the argument '{}' cannot be used with '{}'", display_name(*arg),
                                 other ? display_name(*other) : other_id));
      }
    }
    for (std::size_t i = 0; i < path_.size(); ++i) {
      for (const auto& a : path_[i]->args) {
        Matches& m = (a.global ? root_matches_ : *levels_[i]);
        if (m.values.contains(a.id)) continue;
        if (a.kind == ArgKind::Flag) {
          m.values[a.id].push_back(ArgValue::of(false));
        } else if (a.default_value) {
          auto v = convert(a, *a.default_value);
          if (v) m.values[a.id].push_back(std::move(*v));
        }
      }
    }
    ParseOutcome out;
    out.matches = std::move(root_matches_);
    return out;
  }

  const std::vector<std::string>& args_;
  std::size_t pos_ = 0;
  bool only_positionals_ = false;
  std::size_t positional_index_ = 0;
  Path path_;
  Matches root_matches_;
  std::vector<Matches*> levels_;
  std::vector<std::pair<Matches*, const ArgSpec*>> given_order_;
};

// ---- help ------------------------------------------------------------------------

void write_rows(std::string& out, const std::string& title, const std::vector<HelpRow>& rows) {
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.left.size());
  out += "\n" + title + ":\n";
  for (const auto& r : rows) {
    std::string line = "  " + r.left;
    if (!r.right.empty()) line += std::string(width - r.left.size() + 2, ' ') + r.right;
    out += line + "\n";
  }
}

std::string arg_help(const ArgSpec& a) {
  std::string text = a.help;
  auto add = [&](const std::string& more) { text += (text.empty() ? "" : " ") + more; };
  if (a.default_value) add(fmt::format("[default: {}]", *a.default_value));
  if (!a.words.empty()) {
    std::string list;
    for (const auto& w : a.words) list += (list.empty() ? "" : ", ") + w;
    add(fmt::format("[possible values: {}]", list));
  }
  return text;
}

std::string option_left(const ArgSpec& a) {
  std::string prefix = a.short_name ? fmt::format("-{}, ", a.short_name) : std::string("    ");
  return prefix + display_name(a);
}

}  // namespace

ParseOutcome parse_args(const CommandSpec& root, const std::vector<std::string>& args) {
  return Parser(root, args).run();
}

std::string usage_line(const Path& path) {
  std::string line;
  for (const CommandSpec* c : path) line += (line.empty() ? "" : " ") + c->name;
  line += " [OPTIONS]";
  const CommandSpec& cmd = *path.back();
  for (const auto& a : cmd.args)
    if (a.kind == ArgKind::Option && a.required) line += " " + display_name(a);
  for (const auto& a : cmd.args)
    if (a.kind == ArgKind::Positional) line += " " + usage_positional(a);
  if (!cmd.subcommands.empty()) line += cmd.needs_subcommand ? " <COMMAND>" : " [COMMAND]";
  return line;
}

HelpSections help_sections(const Path& path) {
  const CommandSpec& cmd = *path.back();
  const CommandSpec& root = *path.front();
  HelpSections out;
  for (const auto& c : cmd.subcommands) out.commands.push_back({c.name, c.about});
  if (!cmd.subcommands.empty())
    out.commands.push_back({"help", "Print this message or the help of the given subcommand(s)"});
  for (const auto& a : cmd.args) {
    if (a.kind == ArgKind::Positional) out.arguments.push_back({usage_positional(a), arg_help(a)});
  }
  for (const auto& a : cmd.args)
    if (a.kind != ArgKind::Positional) out.options.push_back({option_left(a), arg_help(a)});
  if (path.size() > 1)
    for (const auto& a : root.args)
      if (a.global) out.options.push_back({option_left(a), arg_help(a)});
  out.options.push_back({"-h, --help", "Print help"});
  if (path.size() == 1) out.options.push_back({"-V, --version", "Print version"});
  return out;
}

std::string help_text(const Path& path) {
  const CommandSpec& cmd = *path.back();
  const CommandSpec& root = *path.front();
  std::string out = cmd.about + "\n\nUsage: " + usage_line(path) + "\n";
  const HelpSections sections = help_sections(path);
  write_rows(out, "Commands", sections.commands);
  write_rows(out, "Arguments", sections.arguments);
  write_rows(out, "Options", sections.options);
  if (path.size() == 1 && !root.after_help.empty()) out += "\n" + root.after_help + "\n";
  return out;
}

std::string usage_error_text(const CommandSpec& root, std::string_view message) {
  return fmt::format("error: {}\n\nUsage: {}\n\nFor more information, try '--help'.\n", message,
                     usage_line({&root}));
}

}  // namespace kelo
