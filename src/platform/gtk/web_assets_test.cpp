#include "platform/gtk/web_assets.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(platform::gtk::content_type(".js"), "application/octet-stream");
}

TEST(WebAssetsTest, EmbeddedTableIsSortedAndHasTheIndexPage) {
  const auto& assets = platform::gtk::embedded_web_assets();
  ASSERT_FALSE(assets.empty());
  for (std::size_t i = 1; i < assets.size(); ++i) EXPECT_LT(assets[i - 1].path, assets[i].path);
  auto index = platform::gtk::find_asset("hourlark://app/", assets);
  ASSERT_TRUE(index);
  EXPECT_NE(index->bytes.find("<html"), std::string_view::npos);
}

TEST(BridgeScriptTest, KeysAreFreshAndWordsAreScriptLiterals) {
  const auto a = platform::gtk::new_invoke_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, platform::gtk::new_invoke_key());
  const auto script = platform::gtk::bridge_script("main", a, "light\"</script>", "sharper");
  EXPECT_NE(script.find("\"light\\\"</script>\""), std::string::npos);
  EXPECT_NE(script.find(a), std::string::npos);
  EXPECT_EQ(platform::gtk::event_script("entries-changed", "null"),
            "window.__hourlarkDeliver && window.__hourlarkDeliver(\"entries-changed\", null);");
}

}  // namespace
