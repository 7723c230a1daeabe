/*
 * Turns a command tree into one completion script, returned as a single string. completion_script
 * picks the generator for the shell; each generator flattens the tree with nodes_of, then asks
 * options_of and words_of what every command offers and writes that in the shell's syntax. The
 * bash, fish, PowerShell and elvish scripts walk the typed words from the root to the deepest
 * command they name and offer that command's candidates. The zsh script has one function per
 * command, and each calls the function of the subcommand typed. Nodes point into the tree passed
 * in, so it must stay alive and unmoved during the call.
 */
#include "completions.h"

#include <fmt/format.h>

namespace kelo {

namespace {

// One command of the tree with the name its scripts know it by.
struct Node {
  // Serves as the case label in bash, the function name in zsh and the path in fish. PowerShell
  // and elvish turn each "__" into ";", so a command name must not hold "__" itself or it would no
  // longer match the typed word.
  std::string key;     // "kelo__entries__add"
  std::string parent;  // "" for the root
  std::string name;    // "add"
  // Not owned. options_of compares this address with the root's, so it must point into the same
  // tree object, not a copy.
  const CommandSpec* spec = nullptr;
};

// Depth first, a command before its subcommands and siblings in declared order. Below
// "kelo__entries", the subcommand "add" gets the key "kelo__entries__add" and the parent
// "kelo__entries".
void collect(const CommandSpec& c, const std::string& key, const std::string& parent,
             std::vector<Node>& out) {
  out.push_back({key, parent, c.name, &c});
  for (const auto& s : c.subcommands) collect(s, key + "__" + s.name, key, out);
}

// The root's parent stays empty, which is how the generators tell it from a command that can be
// reached by typing a word.
std::vector<Node> nodes_of(const CommandSpec& root) {
  std::vector<Node> out;
  collect(root, root.name, "", out);
  return out;
}

// The options a command accepts: its own, the root's global ones, help and,
// on the root, version.
struct Opt {
  std::string long_name;
  // 0 means there is no short form, and the generators then write the long one alone.
  char short_name = 0;
  std::string help;
  bool takes_value = false;
  bool is_path = false;
  std::vector<std::string> words;
};

// Own arguments come first, then the root's global ones, then help. A global argument declared
// anywhere but on the root is offered for its own command only.
std::vector<Opt> options_of(const CommandSpec& root, const Node& n) {
  std::vector<Opt> out;
  auto add = [&](const ArgSpec& a) {
    // Positionals have no name to offer; words_of supplies their closed words, and the zsh
    // generator describes them by position.
    if (a.kind == ArgKind::Positional) return;
    out.push_back(
        {a.long_name, a.short_name, a.help, a.takes_value(), a.value_kind == ValueKind::Path, a.words});
  };
  for (const auto& a : n.spec->args) add(a);
  // The root's own loop has already added its global options, so without this test they would be
  // listed twice there.
  if (n.spec != &root)
    for (const auto& a : root.args)
      if (a.global) add(a);
  out.push_back({"help", 'h', "Print help", false, false, {}});
  if (n.spec == &root) out.push_back({"version", 'V', "Print version", false, false, {}});
  return out;
}

// Words offered where a subcommand or a positional value goes.
struct Word {
  std::string text;
  std::string help;
};

// The words of all positionals are pooled without regard to their position. The zsh generator
// therefore calls this for commands with subcommands only, and handles other positionals itself.
std::vector<Word> words_of(const Node& n) {
  std::vector<Word> out;
  for (const auto& s : n.spec->subcommands) out.push_back({s.name, s.about});
  // The help word gets no node here, so the walks in the scripts pass over it: after "kelo help
  // entries" they still arrive at entries.
  if (!n.spec->subcommands.empty())
    out.push_back({"help", "Print this message or the help of the given subcommand(s)"});
  for (const auto& a : n.spec->args)
    if (a.kind == ArgKind::Positional)
      for (const auto& w : a.words) out.push_back({w, ""});
  return out;
}

// The search resumes after the inserted text, so replacing ' by '' ends although the result holds
// the pattern again: app's becomes app''s. An empty `from` would match for ever and must not be
// passed.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// For PowerShell and elvish, where a doubled quote inside single quotes stands for one quote.
std::string single_quoted_doubling(const std::string& s) { return "'" + replace_all(s, "'", "''") + "'"; }
// Backslashes are doubled first; the other way round, the backslash put before each quote would be
// doubled too and the quote would end the string.
std::string single_quoted_fish(const std::string& s) {
  return "'" + replace_all(replace_all(s, "\\", "\\\\"), "'", "\\'") + "'";
}

// The shells split the result at blanks again, so a word holding a space would turn into two
// candidates.
std::string joined(const std::vector<std::string>& parts, const char* sep = " ") {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// ---- bash ------------------------------------------------------------------

std::string bash(const CommandSpec& root) {
  const auto nodes = nodes_of(root);
  // Text that goes through fmt::format doubles each literal brace, while the plain literals
  // appended below keep single ones. Moving a line from one form to the other means changing its
  // braces.
  std::string s = fmt::format("_{0}() {{\n", root.name);
  s += "    local cur prev cmd w\n";
  s += "    COMPREPLY=()\n";
  s += "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n";
  s += "    prev=\"\"\n";
  // Without the guard, the index would be -1 when the cursor is on the first word.
  s += "    if [[ ${COMP_CWORD} -gt 0 ]]; then prev=\"${COMP_WORDS[COMP_CWORD-1]}\"; fi\n";
  s += fmt::format("    cmd=\"{}\"\n", root.name);
  // The slice starts after the program name and stops before the word under the cursor. For "kelo
  // en" COMP_CWORD is 1, the slice is empty and cmd stays at the root, which is where "en" must be
  // completed.
  s += "    for w in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n";
  s += "        case \"${cmd}:${w}\" in\n";
  // One step of the walk per command: with cmd at "kelo", the word "entries" matches
  // "kelo:entries" and moves cmd to "kelo__entries". Words that match no label, such as options,
  // leave cmd alone.
  for (const auto& n : nodes)
    if (!n.parent.empty()) s += fmt::format("            {}:{}) cmd=\"{}\" ;;\n", n.parent, n.name, n.key);
  s += "        esac\n";
  s += "    done\n";
  s += "    case \"${cmd}\" in\n";
  for (const auto& n : nodes) {
    std::vector<std::string> candidates;
    std::string value_cases;
    for (const auto& o : options_of(root, n)) {
      if (o.short_name) candidates.push_back(fmt::format("-{}", o.short_name));
      candidates.push_back("--" + o.long_name);
      // The option's names are candidates either way; only one that takes a value needs a case on
      // the previous word.
      if (!o.takes_value) continue;
      std::string names = "--" + o.long_name;
      if (o.short_name) names += fmt::format("|-{}", o.short_name);
      std::string reply;
      if (o.is_path) {
        reply = "COMPREPLY=($(compgen -f -- \"${cur}\"))";
      } else if (!o.words.empty()) {
        reply = fmt::format("COMPREPLY=($(compgen -W \"{}\" -- \"${{cur}}\"))", joined(o.words));
      } else {
        reply = "COMPREPLY=()";
      }
      // The return keeps the command's general candidates from replacing the reply for the
      // option's value.
      value_cases += fmt::format("                {}) {}; return 0 ;;\n", names, reply);
    }
    for (const auto& w : words_of(n)) candidates.push_back(w.text);
    s += fmt::format("        {})\n", n.key);
    if (!value_cases.empty()) s += "            case \"${prev}\" in\n" + value_cases + "            esac\n";
    s += fmt::format("            COMPREPLY=($(compgen -W \"{}\" -- \"${{cur}}\"))\n", joined(candidates));
    s += "            return 0 ;;\n";
  }
  s += "    esac\n";
  s += "}\n\n";
  // When COMPREPLY stays empty, as for a free-form value, these two options make bash fall back to
  // its own completion and then to file names.
  s += fmt::format("complete -F _{0} -o bashdefault -o default {0}\n", root.name);
  return s;
}

// ---- zsh -------------------------------------------------------------------

std::string zsh_text(const std::string& s) {
  // Brackets delimit a description and colons separate fields in the specs of _arguments and
  // _describe, so both need a backslash, as does the backslash itself.
  std::string out;
  for (char c : s) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  // Quotes come last because their replacement holds a backslash that must not be escaped again.
  // It closes the string, adds a quote and reopens it: app's becomes app'\''s.
  return replace_all(out, "'", "'\\''");
}

std::string zsh_function(const std::string& key) { return "_" + key; }

std::string zsh(const CommandSpec& root) {
  const auto nodes = nodes_of(root);
  std::string s = fmt::format("#compdef {}\n\n", root.name);
  for (const auto& n : nodes) {
    s += fmt::format("{}() {{\n", zsh_function(n.key));
    // _arguments reports through these variables; being local, they don't leak between the nested
    // command functions. ret stays 1 until something has offered a match.
    s += "    local curcontext=\"$curcontext\" state line ret=1\n";
    s += "    _arguments -s -C \\\n";
    for (const auto& o : options_of(root, n)) {
      std::string action;
      if (o.takes_value) {
        if (o.is_path) {
          // The action is a message, here the option's name, and then the source of values:
          // _files, a list such as (csv json), or a lone space that shows the message without
          // offering matches.
          action = ":" + o.long_name + ":_files";
        } else if (!o.words.empty()) {
          action = fmt::format(":{}:({})", o.long_name, joined(o.words));
        } else {
          action = ":" + o.long_name + ": ";
        }
      }
      const std::string help = zsh_text(o.help);
      const std::string eq = o.takes_value ? "=" : "";
      if (o.short_name) {
        // The braces stand outside the quotes so that zsh expands them into two specs. Short y
        // with long yes gives '(-y --yes)'{-y,--yes}'[...]', where the leading list stops either
        // form from being offered once one is typed.
        s += fmt::format("        '(-{0} --{1})'{{-{0},--{1}{2}}}'[{3}]{4}' \\\n", o.short_name, o.long_name,
                         eq, help, action);
      } else {
        s += fmt::format("        '--{0}{1}[{2}]{3}' \\\n", o.long_name, eq, help, action);
      }
    }
    const bool has_subcommands = !n.spec->subcommands.empty();
    if (has_subcommands) {
      s += "        '1: :->command' \\\n";
      // The double colon narrows $words to the remaining arguments, so $words[1] below is the
      // subcommand's name and the function called for it sees its own command line.
      s += "        '*:: :->argument' \\\n";
    } else {
      int index = 1;
      for (const auto& a : n.spec->args) {
        if (a.kind != ArgKind::Positional) continue;
        std::string action = a.words.empty() ? " " : "(" + joined(a.words) + ")";
        if (a.many) {
          s += fmt::format("        '*:{}:{}' \\\n", a.value_name, action);
        } else {
          // A second colon after the number marks the argument as optional: 1:name:action when
          // required, 1::name:action when not.
          s += fmt::format("        '{}:{}:{}' \\\n",
                           a.required ? std::to_string(index) : std::to_string(index) + ":", a.value_name,
                           action);
        }
        ++index;
      }
    }
    s += "        && ret=0\n";
    if (has_subcommands) {
      s += "    case $state in\n";
      s += "        command)\n";
      s += "            local -a commands\n";
      s += "            commands=(\n";
      for (const auto& w : words_of(n))
        s += fmt::format("                '{}:{}'\n", w.text, zsh_text(w.help));
      s += "            )\n";
      s += "            _describe -t commands 'command' commands && ret=0 ;;\n";
      s += "        argument)\n";
      s += "            case $words[1] in\n";
      // Direct children only; deeper levels are reached through the child's own function.
      for (const auto& c : nodes)
        if (c.parent == n.key)
          s += fmt::format("                {}) {} && ret=0 ;;\n", c.name, zsh_function(c.key));
      s += "            esac ;;\n";
      s += "    esac\n";
    }
    s += "    return ret\n";
    s += "}\n\n";
  }
  // When the file is autoloaded as _name, its body runs inside that function, so the completion
  // asked for has to be done at once. When it is sourced, the function is registered instead.
  s += fmt::format(
      "if [ \"$funcstack[1]\" = \"_{0}\" ]; then\n    _{0} \"$@\"\nelse\n    compdef _{0} {0}\nfi\n",
      root.name);
  return s;
}

// ---- fish ------------------------------------------------------------------

std::string fish(const CommandSpec& root) {
  const auto nodes = nodes_of(root);
  const std::string path_fn = fmt::format("__fish_{}_path", root.name);
  const std::string at_fn = fmt::format("__fish_{}_at", root.name);
  std::string s = fmt::format("function {}\n", path_fn);
  // Gives the tokens before the cursor without the one being typed, so an unfinished word never
  // moves the path. The next line drops the program name.
  s += "    set -l tokens (commandline -opc)\n";
  s += "    set -e tokens[1]\n";
  s += fmt::format("    set -l path {}\n", root.name);
  s += "    for t in $tokens\n";
  s += "        switch \"$path:$t\"\n";
  for (const auto& n : nodes) {
    if (n.parent.empty()) continue;
    s += fmt::format("            case {}\n", single_quoted_fish(n.parent + ":" + n.name));
    s += fmt::format("                set path {}\n", n.key);
  }
  s += "        end\n";
  s += "    end\n";
  s += "    echo $path\n";
  s += "end\n\n";
  // Every complete line below carries this test as its -n condition, so a candidate shows only
  // while the path equals its command's key.
  s += fmt::format("function {}\n    test ({}) = $argv[1]\nend\n\n", at_fn, path_fn);
  for (const auto& n : nodes) {
    const std::string cond = single_quoted_fish(at_fn + " " + n.key);
    for (const auto& o : options_of(root, n)) {
      std::string line = fmt::format("complete -c {} -n {} -l {}", root.name, cond, o.long_name);
      if (o.short_name) line += fmt::format(" -s {}", o.short_name);
      // -r says that the option needs a value; -F offers file names for it and -f suppresses them.
      if (o.takes_value) line += o.is_path ? " -r -F" : " -r -f";
      if (!o.words.empty()) line += " -a " + single_quoted_fish(joined(o.words));
      if (!o.help.empty()) line += " -d " + single_quoted_fish(o.help);
      s += line + "\n";
    }
    for (const auto& w : words_of(n)) {
      std::string line =
          fmt::format("complete -c {} -n {} -f -a {}", root.name, cond, single_quoted_fish(w.text));
      if (!w.help.empty()) line += " -d " + single_quoted_fish(w.help);
      s += line + "\n";
    }
  }
  return s;
}

// ---- PowerShell ----------------------------------------------------------------

std::string powershell(const CommandSpec& root) {
  const auto nodes = nodes_of(root);
  std::string s = "using namespace System.Management.Automation\n";
  s += "using namespace System.Management.Automation.Language\n\n";
  s += fmt::format("Register-ArgumentCompleter -Native -CommandName {} -ScriptBlock {{\n",
                   single_quoted_doubling(root.name));
  s += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  s += "    $subcommands = @{\n";
  // Holds every command path, such as 'kelo;entries;add', so that the loop below can tell a
  // subcommand from any other word.
  for (const auto& n : nodes)
    s += fmt::format("        {} = $true\n", single_quoted_doubling(replace_all(n.key, "__", ";")));
  s += "    }\n";
  s += fmt::format("    $command = {}\n", single_quoted_doubling(root.name));
  s += "    $elements = $commandAst.CommandElements\n";
  s += "    for ($i = 1; $i -lt $elements.Count; $i++) {\n";
  s += "        $element = $elements[$i]\n";
  // The walk ends at the first element that is not a bare word, such as a quoted string or a
  // variable, or that starts at or after the cursor.
  s += "        if ($element -isnot [StringConstantExpressionAst] -or $element.StringConstantType -ne "
       "[StringConstantType]::BareWord -or $element.Extent.StartOffset -ge $cursorPosition) { break }\n";
  s += "        $next = $command + ';' + $element.Value\n";
  s += "        if ($subcommands.ContainsKey($next)) { $command = $next }\n";
  s += "    }\n\n";
  // The @( ) keeps the result an array even with one candidate or none, so the Where call below
  // works on it.
  s += "    $completions = @(switch ($command) {\n";
  for (const auto& n : nodes) {
    s += fmt::format("        {} {{\n", single_quoted_doubling(replace_all(n.key, "__", ";")));
    for (const auto& o : options_of(root, n)) {
      // CompletionResult refuses an empty tooltip, so an option without help shows its name. The
      // words below do the same with their text.
      const std::string tip = single_quoted_doubling(o.help.empty() ? o.long_name : o.help);
      if (o.short_name)
        s += fmt::format(
            "            [CompletionResult]::new('-{0}', '{0}', [CompletionResultType]::ParameterName, "
            "{1})\n",
            o.short_name, tip);
      s += fmt::format(
          "            [CompletionResult]::new('--{0}', '{0}', [CompletionResultType]::ParameterName, {1})\n",
          o.long_name, tip);
    }
    for (const auto& w : words_of(n)) {
      const std::string tip = single_quoted_doubling(w.help.empty() ? w.text : w.help);
      s += fmt::format(
          "            [CompletionResult]::new({0}, {0}, [CompletionResultType]::ParameterValue, {1})\n",
          single_quoted_doubling(w.text), tip);
    }
    s += "            break\n";
    s += "        }\n";
  }
  s += "    })\n\n";
  // The switch yields every candidate of the command, so the prefix typed so far is applied here.
  s += "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n";
  s += "        Sort-Object -Property ListItemText\n";
  s += "}\n";
  return s;
}

// ---- elvish ----------------------------------------------------------------

std::string elvish(const CommandSpec& root) {
  const auto nodes = nodes_of(root);
  std::string s = "use builtin\nuse str\n\n";
  s += fmt::format("set edit:completion:arg-completer[{}] = {{|@words|\n", root.name);
  s += "    fn cand {|text desc|\n";
  s += "        edit:complex-candidate $text &display=$text' '$desc\n";
  s += "    }\n";
  s += "    var completions = [\n";
  for (const auto& n : nodes) {
    // Each command path maps to a function that emits its candidates; nothing runs until the last
    // lines of the script call the chosen one.
    s += fmt::format("        &{}= {{\n", single_quoted_doubling(replace_all(n.key, "__", ";")));
    for (const auto& o : options_of(root, n)) {
      const std::string tip = single_quoted_doubling(o.help);
      if (o.short_name) s += fmt::format("            cand -{} {}\n", o.short_name, tip);
      s += fmt::format("            cand --{} {}\n", o.long_name, tip);
    }
    for (const auto& w : words_of(n))
      s += fmt::format("            cand {} {}\n", single_quoted_doubling(w.text),
                       single_quoted_doubling(w.help));
    s += "        }\n";
  }
  s += "    ]\n";
  // The words of closed-list options, and the options that take file names.
  s += "    var values = [\n";
  for (const auto& n : nodes)
    for (const auto& o : options_of(root, n))
      if (!o.words.empty()) {
        std::string list;
        // Each word brings its own leading blank, which gives [ 'csv' 'json' ].
        for (const auto& w : o.words) list += " " + single_quoted_doubling(w);
        // The key is the command path with the option appended, such as
        // 'kelo;entries;export;--format'. The script builds the same string from the typed words
        // to look it up, so the two forms must stay alike.
        s += fmt::format("        &{}= [{} ]\n",
                         single_quoted_doubling(replace_all(n.key, "__", ";") + ";--" + o.long_name), list);
      }
  s += "    ]\n";
  s += "    var files = [\n";
  for (const auto& n : nodes)
    for (const auto& o : options_of(root, n))
      if (o.is_path)
        s += fmt::format("        &{}= $true\n",
                         single_quoted_doubling(replace_all(n.key, "__", ";") + ";--" + o.long_name));
  s += "    ]\n";
  s += fmt::format("    var command = {}\n", single_quoted_doubling(root.name));
  // The range leaves out the program name and the last word, which is the one being completed.
  s += "    for word $words[1..-1] {\n";
  s += "        var next = $command';'$word\n";
  s += "        if (has-key $completions $next) {\n";
  s += "            set command = $next\n";
  s += "        }\n";
  s += "    }\n";
  s += "    var option = ''\n";
  // With two words or fewer, the word before the last is at best the program name, so option stays
  // empty and neither map has it as a key.
  s += "    if (> (count $words) 2) {\n";
  s += "        set option = $command';'$words[-2]\n";
  s += "    }\n";
  s += "    if (has-key $values $option) {\n";
  s += "        all $values[$option]\n";
  s += "    } elif (has-key $files $option) {\n";
  s += "        edit:complete-filename $words[-1]\n";
  s += "    } else {\n";
  s += "        $completions[$command]\n";
  s += "    }\n";
  s += "}\n";
  return s;
}

}  // namespace

std::string completion_script(const CommandSpec& root, CompletionShell shell) {
  switch (shell) {
    case CompletionShell::Bash:
      return bash(root);
    case CompletionShell::Elvish:
      return elvish(root);
    case CompletionShell::Fish:
      return fish(root);
    case CompletionShell::Powershell:
      return powershell(root);
    case CompletionShell::Zsh:
      return zsh(root);
  }
  // Reached only by a value outside the enumerators; the caller then gets an empty script.
  return {};
}

}  // namespace kelo
