#include "settings/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "util/os_error.h"

namespace settings {
namespace {

using util::os_error_text;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, answering the error of close itself (0 when it succeeded).
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The whole file, or the errno of the failure.
std::expected<std::string, int> read_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno);
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// 0 or the errno of the failure.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::int64_t unix_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : ms;
}

// Writes `text` to a new file with a unique name beside `path` (created
// exclusively, mode 0600), flushes it and renames it over `path`. A failure
// removes the new file and leaves `path` as it was.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view text) {
  const std::string suffix = ".json.tmp";
  std::string tmp = (path.parent_path() / (path.stem().string() + ".XXXXXX" + suffix)).string();
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  Fd fd(::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected("could not write settings: " + os_error_text(errno));
  const char* tmp_path = name.data();

  int err = write_all(fd.get(), text);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (int close_err = fd.close(); err == 0) err = close_err;
  if (err != 0) {
    ::unlink(tmp_path);
    return std::unexpected("could not write settings: " + os_error_text(err));
  }
  if (::rename(tmp_path, path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp_path);
    return std::unexpected("could not replace settings: " + os_error_text(err));
  }
  // Make the rename itself durable; the file is already in place if this
  // fails, so it is not an error.
  Fd dir(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace

std::expected<SettingsFile, std::string> SettingsFile::load(const std::filesystem::path& config_dir) {
  std::error_code ec;
  std::filesystem::create_directories(config_dir, ec);
  if (ec) return std::unexpected("could not create config dir: " + os_error_text(ec.value()));

  std::filesystem::path path = config_dir / "settings.json";
  Settings settings;
  auto text = read_file(path);
  auto read = text ? Settings::from_json(*text) : std::unexpected(std::string());
  if (read) {
    settings = std::move(*read);
  } else {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
      std::filesystem::path aside = path;
      aside.replace_extension(fmt::format("corrupt-{}", unix_ms()));
      ::rename(path.c_str(), aside.c_str());
      fmt::print(stderr, "settings.json was unreadable; moved to {}\n", aside.string());
    }
  }
  return SettingsFile(std::move(path), Settings::sanitize(std::move(settings)));
}

std::expected<Settings, std::string> SettingsFile::save(Settings settings) {
  Settings sanitized = Settings::sanitize(std::move(settings));
  if (auto written = replace_file(path_, sanitized.to_json()); !written)
    return std::unexpected(std::move(written).error());
  settings_ = std::move(sanitized);
  return settings_;
}

std::expected<Settings, std::string> SettingsFile::set_key(std::string_view key, json::Value value) {
  if (key.empty()) return std::unexpected(std::string("empty settings key"));
  const auto unknown = [&] { return std::unexpected(fmt::format("unknown setting {}", key)); };

  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    std::size_t dot = key.find('.', start);
    names.push_back(key.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }

  // The JSON form's objects are maps: a value handed in keeps the last of a
  // repeated key and has its keys in byte order, like the stored form.
  json::Value root = json::ordered(Settings::to_value(settings_));
  json::Value* current = &root;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    auto it = current->find(names[i]);
    if (it == current->end() || !it->is_object()) return unknown();
    current = &*it;
  }
  auto last = current->find(names.back());
  if (last == current->end()) return unknown();
  *last = json::ordered(json::sorted(value));

  auto changed = Settings::from_value(root);
  if (!changed) return std::unexpected(fmt::format("invalid value for {}: {}", key, changed.error()));
  return save(std::move(*changed));
}

}  // namespace settings
