/*
 * Runs start_folder() over a table of folder combinations inside a temporary directory; no dialog
 * is opened, so no display is needed.
 */
#include "platform/gtk/save_dialog.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace platform::gtk {
namespace {

TEST(SaveDialog, StartsInTheLastFolderElseDocumentsElseHome) {
  testing_support::TempDir dir;
  const auto last = dir.path() / "Invoices 2026";
  const auto documents = dir.path() / "Documents";
  std::filesystem::create_directory(last);
  std::filesystem::create_directory(documents);
  const auto home = dir.path();
  // Never created, so it stands for a folder that was deleted after it had been remembered.
  const auto gone = dir.path() / "removed since";
  // One row holds the three inputs and the expected answer; an empty `start` means that no
  // candidate was usable.
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> last;
    std::optional<std::filesystem::path> documents;
    std::filesystem::path home;
    std::optional<std::filesystem::path> start;
  };
  // Each row removes or spoils the earlier candidates to show which one comes next. In the last
  // row even home is missing, which must give no folder rather than a path that does not exist.
  const Case cases[] = {
      {"the last folder chosen", last, documents, home, last},
      {"documents before anything was chosen", std::nullopt, documents, home, documents},
      {"documents when the last folder is gone", gone, documents, home, documents},
      {"home without a documents folder", std::nullopt, gone, home, home},
      {"home when the documents folder is not configured", std::nullopt, std::nullopt, home, home},
      {"a relative folder is never the start", std::filesystem::path("relative"), std::nullopt, home, home},
      {"nothing usable: the dialog decides", std::nullopt, std::nullopt, gone, std::nullopt},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure message; EXPECT_EQ then lets the remaining rows run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(start_folder(c.last, c.documents, c.home), c.start);
  }
}

}  // namespace
}  // namespace platform::gtk
