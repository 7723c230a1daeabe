/*
 * Shows an indicator with a GTK menu and turns an activated menu item into a call of `on_choice_`
 * with that item's id. The constructor and update() both go through fill_menu(), which empties and
 * refills one lasting GtkMenu, so the indicator keeps the same menu throughout. Each item carries
 * its own id as object data, and MenuChoice reads it back on activation.
 */
#include "platform/gtk/status_item.h"

#include <libayatana-appindicator/app-indicator.h>
#include "platform/gtk/main_thread.h"

namespace platform::gtk {

namespace {

constexpr const char* kId = "hourlark";
constexpr const char* kItemId = "hourlark-item-id";

}  // namespace

// A friend of StatusItem, so that a plain C callback can reach the private `on_choice_`.
struct MenuChoice {
  static void activate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<StatusItem*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemId));
    if (id == nullptr) return;
    // A copy: the choice may rebuild the menu and free the item's id.
    const std::string chosen(id);
    self->on_choice_(chosen);
  }
};

StatusItem::StatusItem(const StatusItemLook& look, std::function<void(const std::string& id)> on_choice)
    : on_choice_(std::move(on_choice)) {
  assert_main_thread();
  indicator_ = app_indicator_new_with_path(kId, look.icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                           look.icon_dir.c_str());
  menu_ = GTK_MENU(gtk_menu_new());
  // A new menu has a floating reference; sinking it makes this object an owner, which the
  // destructor's unref pairs with.
  g_object_ref_sink(menu_);
  fill_menu(look.menu);
  app_indicator_set_menu(indicator_, menu_);
  app_indicator_set_title(indicator_, look.title.c_str());
  // Activated last, so the item first appears with its menu and title in place.
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

StatusItem::~StatusItem() {
  assert_main_thread();
  // Withdrawn from the status area before the indicator and its menu are released.
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(indicator_);
  gtk_widget_destroy(GTK_WIDGET(menu_));
  g_object_unref(menu_);
}

void StatusItem::update(const StatusItemLook& look) {
  assert_main_thread();
  app_indicator_set_icon_theme_path(indicator_, look.icon_dir.c_str());
  app_indicator_set_icon_full(indicator_, look.icon.c_str(), look.title.c_str());
  app_indicator_set_title(indicator_, look.title.c_str());
  fill_menu(look.menu);
}

void StatusItem::fill_menu(const std::vector<MenuEntry>& entries) {
  assert_main_thread();
  GList* old = gtk_container_get_children(GTK_CONTAINER(menu_));
  // Destroying an item takes it out of the menu, but `old` is a separate list, so the walk stays
  // valid; its nodes are freed afterwards.
  for (GList* l = old; l != nullptr; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(old);
  GtkWidget* first = nullptr;
  for (const MenuEntry& e : entries) {
    GtkWidget* w = nullptr;
    if (e.id.empty()) {
      w = gtk_separator_menu_item_new();
    } else {
      w = gtk_menu_item_new_with_label(e.text.c_str());
      gtk_widget_set_sensitive(w, e.enabled);
      // The item owns this copy of the id and frees it with itself, so `entries` need not outlive
      // the call.
      g_object_set_data_full(G_OBJECT(w), kItemId, g_strdup(e.id.c_str()), g_free);
      g_signal_connect(w, "activate", G_CALLBACK(MenuChoice::activate), this);
      // Separators are skipped but disabled items are not: for a separator, "open" and "quit", the
      // target is "open". It stays null when no entry has an id.
      if (first == nullptr) first = w;
    }
    gtk_widget_show(w);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
  }
  // The indicator has no click event: a middle click runs the first item.
  app_indicator_set_secondary_activate_target(indicator_, first);
}

}  // namespace platform::gtk
