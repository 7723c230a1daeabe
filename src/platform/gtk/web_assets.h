// The web interface's files, compiled into the program at build time, and
// what the custom scheme answers for them: the bytes, the Content-Type and
// the Content-Security-Policy. Pure data and functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gtk {

struct WebAsset {
  std::string_view path;  // relative to the interface's root, "index.html"
  std::string_view bytes;
};

// Every embedded file, sorted by path. Generated at build time.
const std::vector<WebAsset>& embedded_web_assets();

// The scheme and origin the interface is served from.
inline constexpr std::string_view kScheme = "hourlark";
inline constexpr std::string_view kOrigin = "hourlark://app";
inline constexpr std::string_view kIndexUri = "hourlark://app/index.html";

// The policy sent with every page: only our own scheme may supply scripts,
// styles, images, workers and connections; no plugins, no base rewriting,
// and no page may frame ours.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' hourlark:; script-src 'self' hourlark:; style-src 'self' hourlark: 'unsafe-inline'; "
    "img-src 'self' hourlark: data: blob:; worker-src 'self' hourlark: blob:; connect-src 'self' hourlark:; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

// The Content-Type of a file by its extension ("text/html; charset=utf-8",
// "text/javascript; charset=utf-8", ...); "application/octet-stream" when
// unknown.
std::string content_type(std::string_view path);

// The asset a scheme address names: "hourlark://app/" and
// "hourlark://app/index.html" name "index.html"; a query or fragment is
// ignored; any other host, a path that leaves the root or a missing file
// names nothing.
std::optional<WebAsset> find_asset(std::string_view uri, const std::vector<WebAsset>& assets);

// True when `uri` belongs to the interface's own origin.
bool is_own_origin(std::string_view uri);

}  // namespace platform::gtk
