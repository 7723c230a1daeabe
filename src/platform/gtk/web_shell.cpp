#include "platform/gtk/web_shell.h"

#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gtk/bridge_script.h"
#include "platform/gtk/main_thread.h"

namespace platform::gtk {

struct WebShell::Window {
  WebShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // The last press of the primary button on the page (root coordinates), and
  // whether the page asked to move the window from it.
  double press_x = 0;
  double press_y = 0;
  bool move_armed = false;
  // Minimized: mapped, but nobody sees the page (where no status area
  // exists, closing the main window minimizes it).
  bool iconified = false;
};

namespace {

// Shown and not minimized: a page someone can see.
bool on_screen(const WebShell::Window& w) { return gtk_widget_get_visible(w.window) && !w.iconified; }

// Runs a script in the page without waiting for its result.
void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

constexpr const char* kAllowList[] = {"hourlark://app/*", nullptr};

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const std::vector<WebAsset>*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto asset = find_asset(uri != nullptr ? uri : "", *assets);
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string type = content_type(asset->path);
  // The bytes are compiled into the program and live as long as it does.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Navigation stays inside our origin; no page opens a window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !is_own_origin(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A frameless window above the others, kept out of the task bar and the
// pager, sized by the program alone. Where a compositor draws the desktop
// behind it, the window and its page are transparent; without one the
// page's own background shows.
void make_panel(GtkWindow* window, WebKitWebView* view) {
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  GdkScreen* screen = gtk_window_get_screen(window);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  if (rgba != nullptr && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::string out;
  if (jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  g_object_unref(v);
  return out;
}

void return_reply(WebKitScriptMessageReply* reply, JSCContext* context, const MessageReply& r) {
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* ok = jsc_value_new_boolean(context, r.ok);
  jsc_value_object_set_property(object, "ok", ok);
  g_object_unref(ok);
  JSCValue* body = nullptr;
  if (!r.ok) {
    body = jsc_value_new_string(context, r.body.c_str());
    jsc_value_object_set_property(object, "error", body);
  } else if (r.raw) {
    // Raw bytes travel as base64 text; the bridge script hands the page an
    // ArrayBuffer.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(r.body.data()), r.body.size());
    body = jsc_value_new_string(context, encoded);
    g_free(encoded);
    jsc_value_object_set_property(object, "bytes", body);
  } else {
    body = jsc_value_new_string(context, r.body.c_str());
    jsc_value_object_set_property(object, "json", body);
  }
  g_object_unref(body);
  webkit_script_message_reply_return_value(reply, object);
  g_object_unref(object);
}

}  // namespace

// The one place that checks a message before any command sees it.
struct BridgeGate {
  static gboolean handle(WebShell::Window* w, JSCValue* value, WebKitScriptMessageReply* reply) {
    JSCContext* context = jsc_value_get_context(value);
    const char* uri = webkit_web_view_get_uri(w->view);
    if (uri == nullptr || !is_own_origin(uri) || !jsc_value_is_object(value)) {
      return_reply(reply, context, {false, false, "This page may not call the program"});
      return TRUE;
    }
    if (string_property(value, "k") != w->shell->config_.invoke_key) {
      return_reply(reply, context, {false, false, "This page may not call the program"});
      return TRUE;
    }
    std::string name = string_property(value, "c");
    MessageArgs args = std::string("{}");
    // Raw bytes travel as base64 text: a typed array does not survive the
    // trip between the processes as one.
    JSCValue* bytes = jsc_value_object_get_property(value, "b");
    if (jsc_value_is_string(bytes)) {
      char* text = jsc_value_to_string(bytes);
      gsize length = 0;
      guchar* data = g_base64_decode(text, &length);
      args = std::vector<std::uint8_t>(data, data + length);
      g_free(data);
      g_free(text);
    } else {
      JSCValue* text = jsc_value_object_get_property(value, "a");
      if (jsc_value_is_string(text)) {
        char* s = jsc_value_to_string(text);
        args = std::string(s);
        g_free(s);
      }
      g_object_unref(text);
    }
    g_object_unref(bytes);
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    w->shell->delegate_.on_command(w->label, std::move(name), std::move(args),
                                   [reply, context](MessageReply r) {
                                     return_reply(reply, context, r);
                                     webkit_script_message_reply_unref(reply);
                                     g_object_unref(context);
                                   });
    return TRUE;
  }
};

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  return BridgeGate::handle(static_cast<WebShell::Window*>(data), value, reply);
}

}  // namespace

namespace {

void move_if_dragged(WebShell::Window& w, double x, double y, GdkModifierType state, guint32 time) {
  // As with GTK's own title bars, the window manager moves the window only
  // once the pointer has left the press's spot with the button still down: a
  // move begun after the release would glue the window to the pointer until
  // the next click, and a click (or the first of a double click) moves
  // nothing.
  if ((state & GDK_BUTTON1_MASK) == 0) {
    w.move_armed = false;
    return;
  }
  if (!gtk_drag_check_threshold(GTK_WIDGET(w.view), static_cast<int>(w.press_x), static_cast<int>(w.press_y),
                                static_cast<int>(x), static_cast<int>(y)))
    return;
  w.move_armed = false;
  // From the press's spot: the window follows all the way the pointer went.
  gtk_window_begin_move_drag(GTK_WINDOW(w.window), GDK_BUTTON_PRIMARY, static_cast<int>(w.press_x),
                             static_cast<int>(w.press_y), time);
}

}  // namespace

struct WindowEvents {
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    w->shell->delegate_.on_close_request(w->label);
    return TRUE;
  }
  // A page (or the automation driver) asking its view to close is a close
  // request of the window.
  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    w->shell->delegate_.on_close_request(w->label);
  }
  static void on_active(GObject*, GParamSpec*, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    w->shell->delegate_.on_focus_changed(w->label, gtk_window_is_active(GTK_WINDOW(w->window)));
  }
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    // Ended on our own request (a view being destroyed): nothing to recover.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    w->shell->delegate_.on_page_stopped(
        w->label, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "over its memory limit" : "crashed");
  }
  static void on_show(GtkWidget*, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    if (!w->iconified) send_live(*w);
    w->shell->delegate_.on_visibility_changed(w->label, true);
  }
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
      w->iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
      if (on_screen(*w)) send_live(*w);
    }
    return FALSE;
  }
  // A page that comes into view gets the latest of each live reading it
  // missed.
  static void send_live(const WebShell::Window& w) {
    for (const auto& [event, script] : w.shell->live_) evaluate(w.view, script);
  }
  static void on_hide(GtkWidget*, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    w->shell->delegate_.on_visibility_changed(w->label, false);
  }
  // The press and the pointer's moves reach these before the page sees them.
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
      w->press_x = event->x_root;
      w->press_y = event->y_root;
      w->move_armed = false;
    }
    return FALSE;
  }
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    if (w->move_armed)
      move_if_dragged(*w, event->x_root, event->y_root, static_cast<GdkModifierType>(event->state),
                      event->time);
    return FALSE;
  }
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* w = static_cast<WebShell::Window*>(data);
    if (event->button == GDK_BUTTON_PRIMARY) w->move_armed = false;
    return FALSE;
  }
};

namespace {

WebKitWebView* automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WebShell*>(data)->automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "hourlark");
  webkit_application_info_set_version(info, 0, 9, 12);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_create_view), data);
}

}  // namespace

WebShell::WebShell(WebShellConfig config, WebShellDelegate& delegate)
    : config_(std::move(config)), delegate_(delegate) {
  assert_main_thread();
  const std::string cache = config_.storage_dir + "/cache";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", config_.storage_dir.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_, std::string(kScheme).c_str(), serve_asset,
                                         const_cast<std::vector<WebAsset>*>(config_.assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kScheme).c_str());
  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

WebShell::~WebShell() {
  assert_main_thread();
  for (auto& [label, w] : windows_) {
    if (w->window != nullptr) {
      g_signal_handlers_disconnect_by_data(w->window, w.get());
      gtk_widget_destroy(w->window);
    }
  }
  windows_.clear();
  if (context_ != nullptr) g_object_unref(context_);
}

GtkWindow* WebShell::create_window(const WindowSpec& spec) {
  assert_main_thread();
  if (auto* existing = window(spec.label)) return existing;
  auto w = std::make_unique<Window>();
  w->shell = this;
  w->label = spec.label;

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::hourlark", G_CALLBACK(on_message), w.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "hourlark", nullptr);
  const std::string source = bridge_script(spec.label, config_.invoke_key, config_.theme, config_.shape);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllowList, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "javascript-can-open-windows-automatically", FALSE, "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE, "enable-developer-extras", config_.automation, nullptr);
  // The interface is pages that mostly stand still. With accelerated
  // compositing every frame of an animation (the recording dot's ring)
  // composites the whole window again, which where GL is drawn in software
  // (no GPU driver: virtual machines, remote and headless displays) took five
  // cores for that one dot; painting only what changed costs a few percent of one.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitWebView* related = view("main");
  GObject* object = related != nullptr
                        ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                "user-content-manager", manager, "settings", settings,
                                                "is-controlled-by-automation", config_.automation, nullptr))
                        : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                "user-content-manager", manager, "settings", settings,
                                                "is-controlled-by-automation", config_.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);
  w->view = WEBKIT_WEB_VIEW(object);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(w->view, "close", G_CALLBACK(WindowEvents::on_view_close), w.get());
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(WindowEvents::on_terminated), w.get());
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(WindowEvents::on_press), w.get());
  g_signal_connect(w->view, "motion-notify-event", G_CALLBACK(WindowEvents::on_motion), w.get());
  g_signal_connect(w->view, "button-release-event", G_CALLBACK(WindowEvents::on_release), w.get());

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w->window), spec.width, spec.height);
  if (spec.panel) make_panel(GTK_WINDOW(w->window), w->view);
  if (spec.page_title_bar) {
    // A title bar widget turns on GTK's own frame; one that is never shown
    // takes no room, and the page's bar is the only one.
    GtkWidget* none = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_window_set_titlebar(GTK_WINDOW(w->window), none);
    page_title_bars_.insert(spec.label);
  }
  if (!spec.accepts_focus) {
    gtk_window_set_accept_focus(GTK_WINDOW(w->window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(w->window), FALSE);
  }
  GdkGeometry geometry{};
  geometry.min_width = spec.min_width;
  geometry.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  gtk_widget_show(GTK_WIDGET(w->view));
  g_signal_connect(w->window, "delete-event", G_CALLBACK(WindowEvents::on_delete), w.get());
  g_signal_connect(w->window, "notify::is-active", G_CALLBACK(WindowEvents::on_active), w.get());
  g_signal_connect(w->window, "show", G_CALLBACK(WindowEvents::on_show), w.get());
  g_signal_connect(w->window, "hide", G_CALLBACK(WindowEvents::on_hide), w.get());
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(WindowEvents::on_state), w.get());

  webkit_web_view_load_uri(w->view, std::string(kIndexUri).c_str());
  GtkWindow* result = GTK_WINDOW(w->window);
  windows_.emplace(spec.label, std::move(w));
  return result;
}

GtkWindow* WebShell::window(std::string_view label) const {
  assert_main_thread();
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
}

WebKitWebView* WebShell::view(std::string_view label) const {
  assert_main_thread();
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->view;
}

void WebShell::present(std::string_view label) {
  assert_main_thread();
  GtkWindow* w = window(label);
  if (w == nullptr) return;
  gtk_widget_show(GTK_WIDGET(w));
  gtk_window_deiconify(w);
  gtk_window_present(w);
}

void WebShell::show_passive(std::string_view label) {
  assert_main_thread();
  if (GtkWindow* w = window(label)) gtk_widget_show(GTK_WIDGET(w));
}

void WebShell::hide(std::string_view label) {
  assert_main_thread();
  if (GtkWindow* w = window(label)) gtk_widget_hide(GTK_WIDGET(w));
}

void WebShell::reload(std::string_view label) {
  assert_main_thread();
  if (WebKitWebView* v = view(label)) webkit_web_view_reload(v);
}

void WebShell::minimize(std::string_view label) {
  assert_main_thread();
  if (GtkWindow* w = window(label)) gtk_window_iconify(w);
}

void WebShell::begin_move(std::string_view label) {
  assert_main_thread();
  auto it = windows_.find(label);
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* gdk = it != windows_.end() ? gtk_widget_get_window(it->second->window) : nullptr;
  if (gdk == nullptr || pointer == nullptr) return;
  // The page's request comes after the press, maybe after the pointer moved
  // on or the button went up: where the pointer is now decides.
  GdkModifierType state{};
  gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &state);
  double x = 0, y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  it->second->move_armed = true;
  move_if_dragged(*it->second, x, y, state, GDK_CURRENT_TIME);
}

void WebShell::toggle_maximize(std::string_view label) {
  assert_main_thread();
  GtkWindow* w = window(label);
  if (w == nullptr) return;
  if (gtk_window_is_maximized(w)) {
    gtk_window_unmaximize(w);
  } else {
    gtk_window_maximize(w);
  }
}

WindowFrame WebShell::frame(std::string_view label) const {
  assert_main_thread();
  WindowFrame out;
  GtkWindow* w = window(label);
  if (w == nullptr) return out;
  out.page_title_bar = page_title_bars_.contains(label);
  out.maximized = gtk_window_is_maximized(w);
  gchar* layout = nullptr;
  g_object_get(gtk_widget_get_settings(GTK_WIDGET(w)), "gtk-decoration-layout", &layout, nullptr);
  out.layout = layout != nullptr ? layout : "";
  g_free(layout);
  return out;
}

bool WebShell::visible(std::string_view label) const {
  assert_main_thread();
  GtkWindow* w = window(label);
  return w != nullptr && gtk_widget_get_visible(GTK_WIDGET(w));
}

void WebShell::move_resize(std::string_view label, std::int64_t x, std::int64_t y, double width,
                           double height) {
  assert_main_thread();
  GtkWindow* w = window(label);
  if (w == nullptr) return;
  const int scale = scale_factor(label);
  const int cw = std::max(1, static_cast<int>(std::lround(width)));
  const int ch = std::max(1, static_cast<int>(std::lround(height)));
  // A window the user cannot resize keeps the size its geometry allows:
  // pin both ends to the size asked for.
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = cw;
  geometry.min_height = geometry.max_height = ch;
  gtk_window_set_geometry_hints(w, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  // GTK places windows in logical pixels.
  const int lx = static_cast<int>(x / scale);
  const int ly = static_cast<int>(y / scale);
  gtk_window_resize(w, cw, ch);
  // A window that is not resizable takes its default height when it is
  // first shown, whatever was asked of it while hidden: the pulse panel,
  // sized from its page's report before it first showed, kept the height it
  // was made with. The default width stays: a page lays out its first card
  // in it before it can report the card's own width.
  int default_width = 0;
  gtk_window_get_default_size(w, &default_width, nullptr);
  gtk_window_set_default_size(w, default_width, ch);
  gtk_window_move(w, lx, ly);
  // On a shown window GTK sends a size and a position as requests of its own and,
  // while an earlier one is unanswered, may drop the later position: the panel then
  // keeps the new size at the corner worked out for the old one. One request for
  // both keeps them together; GTK's own state above already holds the same values.
  // GTK hands the new hints to the window manager only at its next layout, after
  // this request: a window manager would hold the window to the old size (and a
  // shrunk card would sit in a window still as large as the last one), so the
  // hints go out first.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  if (gdk != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w))) {
    gdk_window_set_geometry_hints(gdk, &geometry,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gdk_window_move_resize(gdk, lx, ly, cw, ch);
  }
}

int WebShell::scale_factor(std::string_view label) const {
  assert_main_thread();
  GtkWindow* w = window(label);
  return w == nullptr ? 1 : std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w)));
}

std::vector<MonitorInfo> monitors() {
  assert_main_thread();
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle r{};
    gdk_monitor_get_geometry(m, &r);
    const int s = std::max(1, gdk_monitor_get_scale_factor(m));
    GdkRectangle a{};
    gdk_monitor_get_workarea(m, &a);
    MonitorInfo info{r.x * s,      r.y * s, r.width * s,
                     r.height * s, s,       {a.x * s, a.y * s, a.width * s, a.height * s}};
    if (m == primary) {
      out.insert(out.begin(), info);
    } else {
      out.push_back(info);
    }
  }
  return out;
}

std::optional<std::pair<int, int>> pointer_position() {
  assert_main_thread();
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  int x = 0, y = 0;
  GdkScreen* screen = nullptr;
  gdk_device_get_position(pointer, &screen, &x, &y);
  GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y);
  const int s = m != nullptr ? std::max(1, gdk_monitor_get_scale_factor(m)) : 1;
  return std::pair{x * s, y * s};
}

void WebShell::destroy(std::string_view label) {
  assert_main_thread();
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  g_signal_handlers_disconnect_by_data(it->second->window, it->second.get());
  gtk_widget_destroy(it->second->window);
  windows_.erase(it);
}

bool WebShell::any_window_focused() const {
  assert_main_thread();
  for (const auto& [label, w] : windows_)
    if (gtk_window_is_active(GTK_WINDOW(w->window))) return true;
  return false;
}

void WebShell::emit(std::string_view event, std::string_view payload_json,
                    std::optional<std::string_view> label) {
  assert_main_thread();
  const std::string script = event_script(event, payload_json);
  for (const auto& [name, w] : windows_) {
    if (label && name != *label) continue;
    evaluate(w->view, script);
  }
}

void WebShell::emit_live(std::string_view event, std::string_view payload_json) {
  assert_main_thread();
  std::string script = event_script(event, payload_json);
  for (const auto& [name, w] : windows_) {
    if (on_screen(*w)) evaluate(w->view, script);
  }
  if (auto it = live_.find(event); it != live_.end()) {
    it->second = std::move(script);
  } else {
    live_.emplace(std::string(event), std::move(script));
  }
}

}  // namespace platform::gtk
