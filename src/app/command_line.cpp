#include "app/command_line.h"

#include <fmt/format.h>

#include "rpc/protocol.h"

namespace lib {

CommandLine read_command_line(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first request for help or the version wins over what follows it.
    if (a == "--help" || a == "-h") return {CommandLine::Action::help, {}};
    if (a == "--version") return {CommandLine::Action::version, {}};
    if (a == "--background" || a == "--automation") continue;
    // Words that are not options are left alone, as they always were.
    if (a.size() > 1 && a.front() == '-') return {CommandLine::Action::usage_error, a};
  }
  return {};
}

std::string usage_text() {
  return "Usage: hourlark [--background]\n"
         "Hourlark, a private time tracker for the desktop.\n"
         "\n"
         "Options:\n"
         "  --background  start without a window; tracking, the status item and kelo's socket run\n"
         "  --automation  let WebKitWebDriver drive the windows (for tests)\n"
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "The command line interface is kelo; see kelo --help.\n";
}

std::string version_text() { return fmt::format("hourlark {}\n", rpc::kAppVersion); }

std::string usage_error_text(std::string_view unknown) {
  return fmt::format("hourlark: unknown option '{}'\nTry 'hourlark --help' for more information.\n", unknown);
}

}  // namespace lib
