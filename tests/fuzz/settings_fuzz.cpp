// Fuzz target: settings.json as any program or person could leave it, and
// the values `kelo settings set` and the web interface hand to set_key.
// Loading never fails on content (an unreadable file is moved aside and the
// defaults apply) and what loads writes back to the same record; a set_key
// that fails leaves the held record and the file exactly as they were.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "util/json_reader.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fuzz::require(out.good());
}

void load_file(std::string_view bytes) {
  const fs::path dir = fs::path(fuzz::scratch_dir()) / "load";
  fs::remove_all(dir);
  fs::create_directories(dir);
  write_file(dir / "settings.json", bytes);
  auto loaded = settings::SettingsFile::load(dir);
  fuzz::require(loaded.has_value());
  // A file that was kept was read: its record survives a write and a read.
  if (fs::exists(dir / "settings.json")) {
    const settings::Settings held = loaded->current();
    auto again = settings::Settings::from_json(held.to_json());
    fuzz::require(again.has_value() && settings::Settings::sanitize(*again) == held);
  }
}

void set_key(std::string_view input) {
  const auto parts = fuzz::split_at_nul(input);
  if (parts.size() != 2) return;
  auto value = json::parse(parts[1]);
  if (!value) return;

  const fs::path dir = fs::path(fuzz::scratch_dir()) / "set";
  fs::remove_all(dir);
  fs::create_directories(dir);
  settings::SettingsFile file(dir / "settings.json", settings::Settings{});
  fuzz::require(file.save(settings::Settings{}).has_value());
  const std::string before_bytes = read_file(file.path());
  const settings::Settings before = file.current();

  auto changed = file.set_key(parts[0], std::move(*value));
  if (!changed) {
    fuzz::require(file.current() == before);
    fuzz::require(read_file(file.path()) == before_bytes);
  } else {
    auto stored = settings::Settings::from_json(read_file(file.path()));
    fuzz::require(stored.has_value() && *stored == file.current());
  }
  // No temporary file is ever left beside settings.json.
  fuzz::require(std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::as_text(data + 1, size - 1);
  if (data[0] & 1)
    set_key(rest);
  else
    load_file(rest);
  return 0;
}
