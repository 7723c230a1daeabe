#include "shell/gtk_desktop.h"

#include <gdk/gdkx.h>

#include <future>

#include "app/notifiers.h"
#include "commands/registry.h"
#include "platform/gtk/bridge_script.h"
#include "platform/gtk/save_dialog.h"
#include "settings/settings.h"
#include "shell/config.h"
#include "shell/tray_title.h"

namespace shell {

namespace {

// Events that only the main window hears.
bool main_only(std::string_view event) {
  return event == "open-review" || event == "open-timer" || event == "open-break-settings";
}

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
      if (!self || *self == nullptr) return;
      (*self)->web_->emit(event, text,
                          main_only(event) ? std::optional<std::string_view>("main") : std::nullopt);
    });
  });

  web_->create_window(platform::gtk::WindowSpec{std::string(kMainLabel), "Hourlark", kMainWidth, kMainHeight,
                                                kMainMinWidth, kMainMinHeight});
}

GtkDesktop::~GtkDesktop() {
  closing_ = true;
  *self_ = nullptr;
  status_item_.reset();
  web_.reset();
}

void GtkDesktop::post(std::function<void()> fn) {
  std::weak_ptr<GtkDesktop*> weak = self_;
  app_->loop().post([weak, fn = std::move(fn)] {
    auto self = weak.lock();
    if (self && *self != nullptr) fn();
  });
}

void GtkDesktop::show_main_window() {
  post([this] { web_->present(kMainLabel); });
}

void GtkDesktop::set_status_item(bool enabled, const activity::TimerList& timers) {
  post([this, enabled, timers] { apply_status_item(enabled, timers); });
}

void GtkDesktop::apply_status_item(bool enabled, const activity::TimerList& timers) {
  if (!enabled) {
    status_item_.reset();
    web_->destroy("pulse");
    return;
  }
  if (status_item_) return;
  status_item_ = std::make_unique<platform::gtk::StatusItem>(
      lib::any_timer_running(timers), lib::format_tray_title(timers), [this] { web_->present(kMainLabel); },
      [app = app_] { app->request_exit(0); });
}

std::expected<std::optional<std::filesystem::path>, std::string> GtkDesktop::choose_save_path(
    const std::string& suggested_name) {
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto future = answer->get_future();
  post([this, answer, suggested_name] {
    answer->set_value(platform::gtk::choose_save_path(web_->window(kMainLabel), suggested_name));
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

void GtkDesktop::on_command(std::string_view, std::string name, platform::gtk::MessageArgs args,
                            std::function<void(platform::gtk::MessageReply)> reply) {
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
  if (label == "pulse") return web_->hide(label);
  const settings::Settings s = app_->state().settings();
  if (s.trayEnabled && s.closeBehavior == settings::CloseBehavior::Hide) return web_->hide(label);
  app_->request_exit(0);
}

void GtkDesktop::on_focus_changed(std::string_view label, bool focused) {
  if (label == "pulse" && !focused) web_->hide(label);
  const bool any = web_->any_window_focused();
  const bool before = app_->state().window_focused.exchange(any);
  // The snapshot needs the store: built on the change-event thread, never
  // on this one, which must not wait for a lock a long write may hold.
  if (!before && any)
    app_->emit_later("activity-changed", [app = app_] { lib::notify_activity_changed(*app); });
}

}  // namespace shell
