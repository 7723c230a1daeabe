// The native save dialog (GtkFileChooserNative, which uses the desktop's
// portal when GTK is told to use one) and the rule for the folder it opens
// in. Main thread only; the dialog runs a nested main loop until the user
// answers.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/save_filter.h"

namespace platform::gtk {

struct SaveRequest {
  std::string title;  // the task, "Export invoice PDF"
  std::string suggested_name;
  std::optional<std::filesystem::path> folder;  // none: the dialog's own choice
  std::vector<SaveFilter> filters;
};

// The folder a save dialog starts in: the last folder the user chose, else
// the user's Documents folder, else the home folder; the first of them that
// is an existing folder. Never the program's working directory.
std::optional<std::filesystem::path> start_folder(const std::optional<std::filesystem::path>& last,
                                                  const std::optional<std::filesystem::path>& documents,
                                                  const std::filesystem::path& home);

// The chosen local path, or nothing when the user cancelled.
std::optional<std::filesystem::path> choose_save_path(GtkWindow* parent, const SaveRequest& request);

}  // namespace platform::gtk
