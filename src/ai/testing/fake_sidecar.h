// Test support: small shell scripts that speak the sidecar's line protocol
// the way a broken or slow sidecar would, so the client's failure handling
// runs against real processes and pipes. Tests only.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace testing_support {

// A capabilities result of protocol 1 with embeddings and no language model.
inline constexpr const char* kFakeCapabilities =
    R"({"llm":"unsupportedOS","embed":true,"embedDimension":2,"embedRevision":1,"personal":true,"os":"fake","version":"1"})";

// Test time-outs: capabilities get their full time (a loaded machine may
// be slow to start a shell); every other second lasts `ms` milliseconds.
inline std::chrono::milliseconds short_waits(std::string_view method, unsigned seconds, int ms = 20) {
  if (method == "capabilities") return std::chrono::seconds(seconds);
  return std::chrono::milliseconds(static_cast<long long>(seconds) * ms);
}

// A shell command printing the reply line of request $id with the result
// `result` (JSON text without single quotes).
inline std::string reply_with(const std::string& result) {
  std::string format;
  for (char c : result) format += c == '%' ? std::string("%%") : std::string(1, c);
  return "printf '{\"id\":%s,\"r\":" + format + "}\\n' \"$id\"";
}

// Writes an executable script at `path`: it answers "capabilities" with
// `capabilities` and every method in `handlers` with its shell snippet ($id
// and $line hold the request's id and text); other methods get an error.
inline std::filesystem::path write_fake_sidecar(const std::filesystem::path& path,
                                                const std::map<std::string, std::string>& handlers,
                                                const std::string& capabilities = kFakeCapabilities) {
  std::ofstream out(path);
  out << "#!/bin/sh\n"
         "while IFS= read -r line; do\n"
         "  id=${line#\\{\\\"id\\\":}; id=${id%%,*}\n"
         "  m=${line#*\\\"m\\\":\\\"}; m=${m%%\\\"*}\n"
         "  case \"$m\" in\n";
  out << "    capabilities) printf '%s\\n' \"{\\\"id\\\":$id,\\\"r\\\":$CAPS}\" ;;\n";
  for (const auto& [method, body] : handlers) out << "    " << method << ") " << body << " ;;\n";
  out << "    *) printf '%s\\n' \"{\\\"id\\\":$id,\\\"e\\\":\\\"unknown method\\\"}\" ;;\n"
         "  esac\n"
         "done\n";
  out.close();
  // The capabilities go through the environment of the script itself, so
  // any JSON text can be given without shell quoting.
  std::string text;
  {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string quoted = "'";
  for (char c : capabilities) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  text.insert(text.find('\n') + 1, "CAPS=" + quoted + "\n");
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0700);
  return path;
}

}  // namespace testing_support
