/*
 * Decides what may be opened and hands it to the desktop's default handler. checked_uri sends text
 * that starts with a slash to checked_folder and everything else to checked_address, and both
 * answer either an address or a sentence for the user. open_uri does no checking of its own, so
 * callers pass it only what checked_uri answered.
 */
#include "platform/linux/opener.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace platform::opener {

namespace {

// The refusal names what was asked for, so the user can tell which link
// failed.
std::string refused(std::string_view target) {
  return fmt::format(
      "Cannot open {}: only web addresses (http, https), mail and telephone addresses (mailto, tel) and "
      "existing folders can be opened",
      target);
}

util::Result<std::string, std::string> checked_address(const std::string& text) {
  // A well-formed address holds no blanks or control characters; GLib's
  // parser lets some of them through in the host.
  const auto unsafe = [](unsigned char c) { return c <= ' ' || c == 0x7f; };
  // The lambda takes an unsigned char so that bytes from 0x80 up do not turn negative and count as
  // below the blank.
  if (std::ranges::any_of(text, unsafe)) return std::unexpected(refused(text));
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (uri == nullptr) {
    g_error_free(error);
    return std::unexpected(refused(text));
  }
  // Schemes ignore case, so "HTTP" is compared as "http"; the caller still gets the text as it was
  // typed.
  gchar* lower = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  const std::string scheme(lower);
  g_free(lower);
  const char* host = g_uri_get_host(uri);
  const char* path = g_uri_get_path(uri);
  const bool web = (scheme == "http" || scheme == "https") && host != nullptr && *host != '\0';
  // Mail and telephone addresses carry their number or mailbox as the path.
  const bool mail = (scheme == "mailto" || scheme == "tel") && path != nullptr && *path != '\0';
  g_uri_unref(uri);
  if (!web && !mail) return std::unexpected(refused(text));
  return text;
}

util::Result<std::string, std::string> checked_folder(const std::string& text) {
  const std::filesystem::path path(text);
  std::error_code ec;
  // With the error code argument a path that cannot be examined reads as no directory instead of
  // throwing.
  if (!std::filesystem::is_directory(path, ec))
    return std::unexpected("The folder " + text + " does not exist");
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(text.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

}  // namespace

util::Result<std::string, std::string> checked_uri(std::string_view target) {
  const std::string text(target);
  // The GLib calls stop at the first NUL, so text behind one would be returned without having been
  // parsed.
  if (text.find('\0') != std::string::npos) return std::unexpected(refused(text));
  if (text.starts_with('/')) return checked_folder(text);
  return checked_address(text);
}

util::Result<void, std::string> open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string message = error != nullptr ? error->message : "could not open " + uri;
    if (error != nullptr) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

}  // namespace platform::opener
