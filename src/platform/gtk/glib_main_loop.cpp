/*
 * Wraps a GMainLoop so that posted functions, quit() and two Unix signals all meet on the default
 * main context. A posted function travels as a heap copy owned by its GLib source, and quitting
 * sets a flag besides stopping the loop. The flag is never cleared, so one object serves one run.
 */
#include "platform/gtk/glib_main_loop.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <atomic>

namespace platform::gtk {

struct GlibMainLoop::Impl {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::atomic<bool> quit_requested{false};
  guint term_source = 0;
  guint int_source = 0;
};

namespace {

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// GLib calls this when the source goes away, whether or not the function ran, so the copy is freed
// once either way.
void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

gboolean on_signal(gpointer data) {
  auto* impl = static_cast<GlibMainLoop::Impl*>(data);
  impl->quit_requested = true;
  g_main_loop_quit(impl->loop);
  // Keeping the source leaves its id valid for the destructor to remove.
  return G_SOURCE_CONTINUE;
}

}  // namespace

GlibMainLoop::GlibMainLoop() : impl_(std::make_unique<Impl>()) {}

GlibMainLoop::~GlibMainLoop() {
  // The signal sources hold a raw pointer to Impl and must go before it does.
  if (impl_->term_source) g_source_remove(impl_->term_source);
  if (impl_->int_source) g_source_remove(impl_->int_source);
  g_main_loop_unref(impl_->loop);
}

// G_PRIORITY_DEFAULT ranks posted work with ordinary events; GLib's usual idle priority would let
// redraws go ahead of it.
void GlibMainLoop::post(std::function<void()> fn) {
  // g_idle_add is safe from any thread and wakes the default context.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)), free_posted);
}

void GlibMainLoop::run() {
  // GLib turns the signals into main-loop events; they must reach this
  // process unblocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  if (!impl_->term_source) impl_->term_source = g_unix_signal_add(SIGTERM, on_signal, impl_.get());
  if (!impl_->int_source) impl_->int_source = g_unix_signal_add(SIGINT, on_signal, impl_.get());
  // g_main_loop_run would forget a quit() made before run(), so the flag is what remembers it.
  if (impl_->quit_requested) return;
  g_main_loop_run(impl_->loop);
}

void GlibMainLoop::quit() {
  impl_->quit_requested = true;
  g_main_loop_quit(impl_->loop);
}

}  // namespace platform::gtk
