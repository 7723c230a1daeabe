/*
 * Picks a starting folder and runs GTK's native save chooser. The two functions are independent:
 * start_folder() only examines paths, and its result can be passed on as `SaveRequest::folder`.
 */
#include "platform/gtk/save_dialog.h"

#include <system_error>
#include "platform/gtk/main_thread.h"

namespace platform::gtk {

std::optional<std::filesystem::path> start_folder(const std::optional<std::filesystem::path>& last,
                                                  const std::optional<std::filesystem::path>& documents,
                                                  const std::filesystem::path& home) {
  for (const auto& candidate : {last, documents, std::optional<std::filesystem::path>(home)}) {
    std::error_code ec;
    // A relative path would be resolved against the working directory, so it is passed over. With
    // `ec`, a missing or unreadable folder reads as "not a directory" and the next candidate gets
    // its turn.
    if (candidate && candidate->is_absolute() && std::filesystem::is_directory(*candidate, ec))
      return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> choose_save_path(GtkWindow* parent, const SaveRequest& request) {
  assert_main_thread();
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Limits the choice to local files, since the answer is handed back as a filesystem path.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (request.folder) gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
  gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  for (const auto& f : request.filters) {
    // The chooser takes ownership of the floating filter.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // Extensions come without their dot: "pdf" becomes the pattern "*.pdf".
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // A null name leaves `chosen` empty, which the caller sees just like a cancel.
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = std::filesystem::path(name);
      g_free(name);
    }
  }
  // The caller of gtk_file_chooser_native_new owns the dialog, as no parent window does, so it is
  // released here on every outcome.
  g_object_unref(dialog);
  return chosen;
}

}  // namespace platform::gtk
