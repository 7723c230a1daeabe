#include "platform/gtk/status_item.h"

#include <libayatana-appindicator/app-indicator.h>

namespace platform::gtk {

namespace {

constexpr const char* kId = "hourlark";
constexpr const char* kIdleIcon = "appointment-soon-symbolic";
constexpr const char* kRunningIcon = "media-record-symbolic";

void activate(GtkMenuItem*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

GtkWidget* item(const char* label, std::function<void()>* action) {
  GtkWidget* w = gtk_menu_item_new_with_label(label);
  g_signal_connect(w, "activate", G_CALLBACK(activate), action);
  gtk_widget_show(w);
  return w;
}

}  // namespace

StatusItem::StatusItem(bool running, const std::string& title, std::function<void()> on_show,
                       std::function<void()> on_quit)
    : on_show_(std::move(on_show)), on_quit_(std::move(on_quit)) {
  indicator_ =
      app_indicator_new(kId, running ? kRunningIcon : kIdleIcon, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  menu_ = GTK_MENU(gtk_menu_new());
  g_object_ref_sink(menu_);
  GtkWidget* show = item("Show Hourlark", &on_show_);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), show);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item("Quit Hourlark", &on_quit_));
  app_indicator_set_menu(indicator_, menu_);
  // The indicator has no click event: a middle click runs the first item.
  app_indicator_set_secondary_activate_target(indicator_, show);
  app_indicator_set_title(indicator_, title.c_str());
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

StatusItem::~StatusItem() {
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(indicator_);
  gtk_widget_destroy(GTK_WIDGET(menu_));
  g_object_unref(menu_);
}

void StatusItem::update(bool running, const std::string& title) {
  app_indicator_set_icon_full(indicator_, running ? kRunningIcon : kIdleIcon, running ? "running" : "idle");
  app_indicator_set_title(indicator_, title.c_str());
}

}  // namespace platform::gtk
