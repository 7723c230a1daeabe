/*
 * Maps a page's request to an embedded file and a file name to its content type. find_asset()
 * refuses foreign origins through is_own_origin(), reduces the URI to a bare relative path and
 * looks it up by binary search, so the asset list must be sorted by path.
 */
#include "platform/gtk/web_assets.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform::gtk {

std::string content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".mp3", "audio/mpeg"},
  }};
  // The dot is part of each suffix, so "app.mjs" cannot match ".js" and the table's order does not
  // matter. Matching is case-sensitive, and a path that is nothing but ".js" gets the fallback
  // type.
  for (const auto& [ext, type] : kTypes)
    if (path.size() > ext.size() && path.ends_with(ext)) return std::string(type);
  return "application/octet-stream";
}

// The character after the origin must be a slash, or else a longer host name that merely begins
// with the origin would pass.
bool is_own_origin(std::string_view uri) {
  return uri.starts_with(kOrigin) && (uri.size() == kOrigin.size() || uri[kOrigin.size()] == '/');
}

std::optional<WebAsset> find_asset(std::string_view uri, const std::vector<WebAsset>& assets) {
  if (!is_own_origin(uri)) return std::nullopt;
  std::string_view path = uri.substr(kOrigin.size());
  // Query and fragment are cut off first: "/app.js?v=2#top" becomes "/app.js", then "app.js" once
  // the slashes go.
  path = path.substr(0, path.find_first_of("?#"));
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  // Percent escapes and dot segments never name an embedded file.
  if (path.find('%') != std::string_view::npos || path.find("..") != std::string_view::npos)
    return std::nullopt;
  auto it = std::lower_bound(assets.begin(), assets.end(), path,
                             [](const WebAsset& a, std::string_view p) { return a.path < p; });
  // lower_bound yields the first path not less than the one wanted, which may be a different file,
  // hence the equality test.
  if (it == assets.end() || it->path != path) return std::nullopt;
  return *it;
}

}  // namespace platform::gtk
