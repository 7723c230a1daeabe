// The native save dialog (GtkFileChooserNative, which uses the desktop's
// portal when there is one). Main thread only; runs a nested main loop until
// the user answers.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/save_filter.h"

namespace platform::gtk {

// The chosen local path, or nothing when the user cancelled. The dialog has no
// title of its own and starts in the desktop's usual folder.
std::optional<std::filesystem::path> choose_save_path(GtkWindow* parent, const std::string& suggested_name,
                                                      const std::vector<SaveFilter>& filters);

}  // namespace platform::gtk
