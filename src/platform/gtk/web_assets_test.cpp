/*
 * Checks the pure functions behind the custom scheme and the bridge script, without opening a
 * window or a web view. Address lookup runs first against a three-entry table whose answers are
 * known. The same lookup then runs over the table generated at build time, so those tests depend
 * on what was really embedded. For that table, named_files collects the file names quoted in pages
 * and scripts, and each one must be found again through find_asset.
 */
#include "platform/gtk/web_assets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/bridge_script.h"

namespace {

using platform::gtk::WebAsset;

const std::vector<WebAsset> kAssets = {
    {"assets/app.js", "js"}, {"index.html", "<html>"}, {"logo.svg", "<svg>"}};

TEST(WebAssetsTest, FindsOnlyOwnOriginFilesInsideTheRoot) {
  struct Case {
    const char* uri;
    const char* path;  // nullptr: nothing
  };
  // The refused addresses are near misses: "assets/../index.html" would land on a file that
  // exists, "%2F" shows that escapes are not decoded into separators, and "apps" would pass if the
  // host were compared only by prefix.
  const std::vector<Case> cases = {
      {"hourlark://app/", "index.html"},
      {"hourlark://app", "index.html"},
      {"hourlark://app/index.html", "index.html"},
      {"hourlark://app/index.html?x=1#top", "index.html"},
      {"hourlark://app/assets/app.js", "assets/app.js"},
      {"hourlark://app/assets/../index.html", nullptr},
      {"hourlark://app/assets%2Fapp.js", nullptr},
      {"hourlark://app/missing.js", nullptr},
      {"hourlark://apps/index.html", nullptr},
      {"hourlark://evil/index.html", nullptr},
      {"https://app/index.html", nullptr},
  };
  for (const auto& c : cases) {
    auto found = platform::gtk::find_asset(c.uri, kAssets);
    if (c.path == nullptr) {
      EXPECT_FALSE(found) << c.uri;
    } else {
      // Stops the test here on a miss, because the next line dereferences the optional.
      ASSERT_TRUE(found) << c.uri;
      EXPECT_EQ(found->path, c.path) << c.uri;
    }
  }
}

TEST(WebAssetsTest, ContentTypesByExtension) {
  EXPECT_EQ(platform::gtk::content_type("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(platform::gtk::content_type("assets/index-3f2a.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(platform::gtk::content_type("a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(platform::gtk::content_type("pdf.worker.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(platform::gtk::content_type("font.woff2"), "font/woff2");
  EXPECT_EQ(platform::gtk::content_type("noext"), "application/octet-stream");
  // A name that is nothing but a dot and letters counts as having no extension.
  EXPECT_EQ(platform::gtk::content_type(".js"), "application/octet-stream");
}

TEST(WebAssetsTest, EmbeddedTableIsSortedAndHasTheIndexPage) {
  const auto& assets = platform::gtk::embedded_web_assets();
  ASSERT_FALSE(assets.empty());
  // Strictly less, so a path embedded twice fails as well as one out of order.
  for (std::size_t i = 1; i < assets.size(); ++i) EXPECT_LT(assets[i - 1].path, assets[i].path);
  auto index = platform::gtk::find_asset("hourlark://app/", assets);
  ASSERT_TRUE(index);
  EXPECT_NE(index->bytes.find("<html"), std::string_view::npos);
}

// Every "./name.js" (or .mjs, .css) that the page or one of its scripts names:
// the chunks a screen loads on first use must be embedded as well, or that
// screen stays empty. pdf.js is left out: it carries a default worker path of
// its own that the viewer replaces.
std::vector<std::string> named_files(const WebAsset& asset) {
  std::vector<std::string> names;
  const auto slash = asset.path.rfind('/');
  // Keeps the trailing slash so a name can be appended directly: "assets/index.js" gives
  // "assets/", and "index.html" gives an empty prefix.
  const std::string dir(slash == std::string_view::npos ? "" : asset.path.substr(0, slash + 1));
  const std::string_view text = asset.bytes;
  for (auto at = text.find("\"./"); at != std::string_view::npos; at = text.find("\"./", at + 1)) {
    const auto end = text.find('"', at + 1);
    if (end == std::string_view::npos) break;
    // For "./a.js" in quotes at position 0, the closing quote is at 7, so four characters from
    // position 3 give a.js. The length cannot go below zero, since the dot and slash always lie
    // between the quotes.
    const auto name = text.substr(at + 3, end - at - 3);
    // Quoted text in a script need not be a file name; a space or any other character outside this
    // set drops it.
    const bool plain =
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./") ==
        std::string_view::npos;
    if (plain && (name.ends_with(".js") || name.ends_with(".mjs") || name.ends_with(".css")))
      names.push_back(dir + std::string(name));
  }
  return names;
}

TEST(WebAssetsTest, EveryScriptAndStyleThePageNamesIsEmbedded) {
  const auto& assets = platform::gtk::embedded_web_assets();
  for (const auto& asset : assets) {
    const bool page = asset.path.ends_with(".html");
    const bool script = asset.path.ends_with(".js") && !asset.path.starts_with("assets/pdf.");
    if (!page && !script) continue;
    // Expectations rather than assertions, so one run lists every missing file.
    for (const auto& name : named_files(asset))
      EXPECT_TRUE(platform::gtk::find_asset("hourlark://app/" + name, assets))
          << asset.path << " names " << name;
  }
}

TEST(WebAssetsTest, NamedFilesAreResolvedBesideTheNamingFile) {
  const WebAsset chunk{"assets/index.js",
                       R"(import("./Calendar.js");x="./a b.js";y="./style.css";z="./data.json")"};
  EXPECT_EQ(named_files(chunk), (std::vector<std::string>{"assets/Calendar.js", "assets/style.css"}));
  const WebAsset page{"index.html", R"(<script src="./assets/index.js"></script>)"};
  EXPECT_EQ(named_files(page), (std::vector<std::string>{"assets/index.js"}));
}

TEST(BridgeScriptTest, KeysAreFreshAndWordsAreScriptLiterals) {
  const auto a = platform::gtk::new_invoke_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, platform::gtk::new_invoke_key());
  const auto script = platform::gtk::bridge_script("main", a, "light\"</script>", "sharper");
  // The quote inside the word must arrive escaped, or it would end the script's string early.
  EXPECT_NE(script.find("\"light\\\"</script>\""), std::string::npos);
  EXPECT_NE(script.find(a), std::string::npos);
  // The event name becomes a quoted literal while the payload goes in as it is, so it must already
  // be JSON. The leading check makes the call do nothing in a page that has not defined the
  // function.
  EXPECT_EQ(platform::gtk::event_script("entries-changed", "null"),
            "window.__hourlarkDeliver && window.__hourlarkDeliver(\"entries-changed\", null);");
}

}  // namespace
