#include "shell/gtk_desktop.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdio>
#include <future>

#include <fmt/format.h>

#include "activity/clock.h"
#include "app/notifiers.h"
#include "commands/registry.h"
#include "platform/gtk/bridge_script.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/save_dialog.h"
#include "platform/gtk/tray_icons.h"
#include "pulse/tray.h"
#include "settings/settings.h"
#include "shell/config.h"
#include "updater/updater.h"

namespace shell {

namespace {

// Events that only the main window hears.
bool main_only(std::string_view event) {
  return event == "open-review" || event == "open-timer" || event == "open-break-settings";
}

// Readings that replace the one before them, sent over and over while
// nothing else happens: the activity of the second and the energy summary
// (every 15 s). Only shown pages get them; a page shown again gets the latest.
bool live_reading(std::string_view event) { return event == "activity-tick" || event == "energy-changed"; }

platform::gtk::MessageReply to_reply(commands::Answer answer) {
  if (!answer) return {false, false, std::move(answer).error()};
  return {true, answer->raw, std::move(answer->body)};
}

}  // namespace

GtkDesktop::GtkDesktop(lib::AppHandle app, DesktopOptions options)
    : app_(std::move(app)), self_(std::make_shared<GtkDesktop*>(this)) {
  const settings::Settings current = app_->state().settings();
  const json::Value words = current.to_ordered_value();
  platform::gtk::WebShellConfig config;
  config.storage_dir = app_->data_dir() + "/webview";
  config.invoke_key = platform::gtk::new_invoke_key();
  config.theme = words["theme"].get<std::string>();
  config.shape = words["shape"].get<std::string>();
  config.automation = options.automation;
  web_ = std::make_unique<platform::gtk::WebShell>(std::move(config), *this);

  commands::Runtime runtime{[this](std::function<void()> task) { runtime_.spawn(std::move(task)); },
                            [this](std::function<void()> fn) { post(std::move(fn)); }};
  dispatcher_ = std::make_unique<commands::Dispatcher>(commands::command_set(), commands::Env{app_, this},
                                                       std::move(runtime));

  std::weak_ptr<GtkDesktop*> weak = self_;
  // Events reach the pages from the main loop; emitters never wait for it.
  app_->listen([weak, loop = &app_->loop()](std::string_view event, const json::Value& payload) {
    loop->post([weak, event = std::string(event), text = json::dump(payload)] {
      auto self = weak.lock();
      if (self && *self != nullptr) (*self)->deliver(event, text);
    });
  });

  // The break machinery reaches the reminder window from any thread; its
  // posts do nothing once the shell is gone.
  Post poster = [weak, loop = &app_->loop()](std::function<void()> fn) {
    loop->post([weak, fn = std::move(fn)] {
      auto self = weak.lock();
      if (self && *self != nullptr) fn();
    });
  };
  panels_ = std::make_unique<Panels>(*app_, *web_, std::move(poster));
  if (app_->breaks) app_->breaks->panel = panels_->reminder();

  if (auto dir = platform::gtk::install_tray_icons(platform::gtk::tray_icon_dir(kAppId))) {
    icon_dir_ = dir->string();
  } else {
    std::fputs(fmt::format("tray icons unavailable: {}\n", dir.error()).c_str(), stderr);
  }

  // Where no status area shows the status item, closing the main window
  // must leave it reachable; the settings screen asks which case holds.
  status_host_ = std::make_unique<platform::gtk::StatusHostWatch>(nullptr);

  platform::gtk::WindowSpec main;
  main.label = std::string(kMainLabel);
  main.page_title_bar = true;
  main.width = kMainWidth;
  main.height = kMainHeight;
  main.min_width = kMainMinWidth;
  main.min_height = kMainMinHeight;
  web_->create_window(main);
}

GtkDesktop::~GtkDesktop() {
  closing_ = true;
  *self_ = nullptr;
  status_item_.reset();
  panels_.reset();
  web_.reset();
}

void GtkDesktop::post(std::function<void()> fn) {
  std::weak_ptr<GtkDesktop*> weak = self_;
  app_->loop().post([weak, fn = std::move(fn)] {
    auto self = weak.lock();
    if (self && *self != nullptr) fn();
  });
}

void GtkDesktop::deliver(const std::string& event, const std::string& payload) {
  platform::assert_main_thread();
  if (live_reading(event)) {
    web_->emit_live(event, payload);
  } else {
    web_->emit(event, payload, main_only(event) ? std::optional<std::string_view>(kMainLabel) : std::nullopt);
  }
  // The status item counts the stopwatches and offers to pause each running
  // one; every change of them is announced by this event. Its title also
  // says when capture cannot record, which changes with the activity.
  if (event == "timers-changed" || (event == "activity-changed" && capture_problem() != shown_problem_)) {
    refresh_status_item();
  }
}

void GtkDesktop::show_main_window() {
  post([this] { web_->present(kMainLabel); });
}

void GtkDesktop::resize_pulse_panel(double height) {
  post([this, height] { panels_->resize_pulse(height); });
}

void GtkDesktop::hide_pulse_panel() {
  post([this] { panels_->hide_pulse(); });
}

void GtkDesktop::set_status_item(bool enabled, const activity::TimerList& timers) {
  post([this, enabled, timers] { apply_status_item(enabled, timers); });
}

void GtkDesktop::apply_status_item(bool enabled, const activity::TimerList& timers) {
  platform::assert_main_thread();
  if (!enabled) {
    status_item_.reset();
    panels_->remove_pulse();
    return;
  }
  if (status_item_) return;
  status_item_ = std::make_unique<platform::gtk::StatusItem>(
      status_look(timers), [this](const std::string& id) { on_menu_choice(id); });
}

void GtkDesktop::refresh_status_item() {
  platform::assert_main_thread();
  if (!status_item_) return;
  activity::TimerList timers;
  {
    auto store = app_->state().timers.lock(kLockPoisoned);
    if (!store) return;
    auto list = activity::list_timers(**store);
    if (!list) {
      std::fputs(fmt::format("tray refresh failed: {}\n", list.error()).c_str(), stderr);
      return;
    }
    timers = std::move(*list);
  }
  status_item_->update(status_look(timers));
}

std::string GtkDesktop::capture_problem() const {
  auto store = app_->state().lock_store();
  if (!store) return "";
  return (*store)->capture_status(activity::now_ms()).capture_problem;
}

platform::gtk::StatusItemLook GtkDesktop::status_look(const activity::TimerList& timers) {
  platform::gtk::StatusItemLook look;
  look.icon_dir = icon_dir_;
  const bool running = std::ranges::any_of(timers, &activity::Timer::running);
  look.icon = std::string(running ? platform::gtk::kTrayIconRunning : platform::gtk::kTrayIconIdle);
  shown_problem_ = capture_problem();
  look.title = lib::format_tray_title(timers, shown_problem_);
  for (auto& item : lib::tray_menu_items(timers)) {
    look.menu.push_back({std::move(item.id), std::move(item.text), item.enabled});
  }
  return look;
}

// The menu's choices run the same operations as the commands do.
void GtkDesktop::on_menu_choice(const std::string& id) {
  platform::assert_main_thread();
  lib::on_tray_menu_event(*app_, id,
                          lib::TrayActions{.open_window =
                                               [this] {
                                                 panels_->hide_pulse();
                                                 web_->present(kMainLabel);
                                               },
                                           .show_pulse = [this] { panels_->click_pulse(); }});
}

util::Result<std::optional<std::filesystem::path>, std::string> GtkDesktop::choose_save_path(
    const std::string& title, const std::string& suggested_name,
    const std::vector<platform::SaveFilter>& filters) {
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto future = answer->get_future();
  post([this, answer, title, suggested_name, filters] {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const auto start = platform::gtk::start_folder(
        last_save_dir_, documents ? std::optional<std::filesystem::path>(documents) : std::nullopt,
        g_get_home_dir());
    auto chosen = platform::gtk::choose_save_path(
        web_->window(kMainLabel),
        {.title = title, .suggested_name = suggested_name, .folder = start, .filters = filters});
    if (chosen) last_save_dir_ = chosen->parent_path();
    answer->set_value(std::move(chosen));
  });
  // The dialog may never open when the program closes meanwhile.
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (closing_) return std::unexpected(std::string("The program is closing"));
  }
  return future.get();
}

bool GtkDesktop::display_answers() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

std::optional<platform::gtk::MessageReply> GtkDesktop::shell_command(std::string_view label,
                                                                     std::string_view name) {
  platform::assert_main_thread();
  using Reply = platform::gtk::MessageReply;
  const bool main = label == kMainLabel;
  // Only the main window opens addresses and folders, and only its page
  // moves, maximizes, minimizes or closes a window.
  if (name == "open_external") {
    if (main) return std::nullopt;
    return Reply{false, false, fmt::format("The {} window may not open addresses or folders", label)};
  }
  static constexpr std::string_view kFrameCommands[] = {"start_window_drag", "toggle_maximize",
                                                        "minimize_window", "close_window"};
  if (std::ranges::find(kFrameCommands, name) != std::end(kFrameCommands)) {
    if (!main) return Reply{false, false, fmt::format("The {} window may not do {}", label, name)};
    if (name == "start_window_drag") web_->begin_move(label);
    if (name == "toggle_maximize") web_->toggle_maximize(label);
    if (name == "minimize_window") web_->minimize(label);
    if (name == "close_window") on_close_request(label);
    return Reply{true, false, "null"};
  }
  if (name == "window_frame") {
    const auto frame = web_->frame(label);
    json::Value out = json::Value::object();
    out["pageTitleBar"] = frame.page_title_bar;
    out["layout"] = frame.layout;
    out["maximized"] = frame.maximized;
    return Reply{true, false, json::dump(out)};
  }
  if (name == "page_restored") {
    // Answered true once after the window's page was reloaded behind the
    // user's back, so that the page says so once.
    const bool restored = restored_.erase(std::string(label)) > 0;
    return Reply{true, false, restored ? "true" : "false"};
  }
  if (name == "status_area") {
    json::Value out = json::Value::object();
    out["hostPresent"] = status_host_->host_present();
    return Reply{true, false, json::dump(out)};
  }
  return std::nullopt;
}

void GtkDesktop::on_command(std::string_view label, std::string name, platform::gtk::MessageArgs args,
                            std::function<void(platform::gtk::MessageReply)> reply) {
  platform::assert_main_thread();
  if (auto answered = shell_command(label, name)) return reply(std::move(*answered));
  commands::Payload payload;
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&args)) {
    payload = std::move(*bytes);
  } else {
    auto value = json::parse_text(std::get<std::string>(args));
    if (!value) return reply({false, false, "The command's arguments are not JSON: " + value.error()});
    payload = std::move(*value);
  }
  dispatcher_->dispatch(std::move(name), std::move(payload),
                        [reply = std::move(reply)](commands::Answer a) { reply(to_reply(std::move(a))); });
}

void GtkDesktop::on_close_request(std::string_view label) {
  platform::assert_main_thread();
  if (label == kPulseLabel) return web_->hide(label);
  const settings::Settings s = app_->state().settings();
  if (s.trayEnabled && s.closeBehavior == settings::CloseBehavior::Hide) {
    // A hidden main window comes back through the status item; with no
    // status area to show it, the window stays in the task bar instead.
    if (label == kMainLabel && !status_host_->host_present()) return web_->minimize(label);
    return web_->hide(label);
  }
  app_->request_exit(0);
}

void GtkDesktop::on_focus_changed(std::string_view label, bool focused) {
  platform::assert_main_thread();
  panels_->on_focus_changed(label, focused);
  const bool any = web_->any_window_focused();
  const bool before = app_->state().window_focused.exchange(any);
  // The snapshot needs the store: built on the change-event thread, never
  // on this one, which must not wait for a lock a long write may hold.
  if (!before && any) {
    app_->emit_later("activity-changed", [app = app_] { lib::notify_activity_changed(*app); });
    // Regaining the focus may start an update check; this never waits.
    if (app_->updater) app_->updater->check_on_focus();
  }
}

void GtkDesktop::on_visibility_changed(std::string_view label, bool visible) {
  platform::assert_main_thread();
  panels_->on_visibility_changed(label, visible);
}

void GtkDesktop::on_page_stopped(std::string_view label, std::string_view reason) {
  platform::assert_main_thread();
  const auto step = recovery_.stopped(label, PageRecovery::Clock::now());
  std::fputs(fmt::format("the {} window's page stopped ({}); {} time(s) since start\n", label, reason,
                         recovery_.total(label))
                 .c_str(),
             stderr);
  if (step == PageRecovery::Step::Ask) return ask_to_reload(label);
  restored_.insert(std::string(label));
  web_->reload(label);
}

// A page that keeps stopping is not reloaded again on its own: a plain GTK
// message (it needs no web process) waits for the user.
void GtkDesktop::ask_to_reload(std::string_view label) {
  platform::assert_main_thread();
  if (!asking_.insert(std::string(label)).second) return;
  GtkWindow* parent = web_->visible(label) ? web_->window(label) : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
                             "The window's page stopped %d times in a minute", PageRecovery::kLimit);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "Hourlark keeps tracking. Reload the page when you are ready.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Reload", GTK_RESPONSE_ACCEPT);
  gtk_window_set_title(GTK_WINDOW(dialog), "Hourlark");
  struct Answer {
    std::weak_ptr<GtkDesktop*> desktop;
    std::string label;
  };
  auto* answer = new Answer{self_, std::string(label)};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
        const auto* a = static_cast<Answer*>(data);
        gtk_widget_destroy(GTK_WIDGET(d));
        auto self = a->desktop.lock();
        if (!self || *self == nullptr) return;
        GtkDesktop* desktop = *self;
        desktop->asking_.erase(a->label);
        desktop->recovery_.forget(a->label);
        desktop->restored_.insert(a->label);
        desktop->web_->reload(a->label);
      }),
      answer, +[](gpointer data, GClosure*) { delete static_cast<Answer*>(data); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(dialog);
}

}  // namespace shell
