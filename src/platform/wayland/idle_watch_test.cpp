// IdleWatch over the standard idle protocol, against a stand-in compositor
// in this process (libwayland-server on a thread of its own) that offers a
// seat and ext_idle_notifier_v1 and sends the notifications a test asks for.
#include "platform/wayland/idle_watch.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "ext-idle-notify-v1-server-protocol.h"
#include "testing/headless_sway.h"
#include "testing/temp_dir.h"

namespace platform::wayland {
namespace {

using namespace std::chrono_literals;
using testing_support::wait_until;

class StandInCompositor {
 public:
  enum class Send { Idled, Resumed };

  explicit StandInCompositor(const std::string& path) : path_(path) {
    display_ = wl_display_create();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
        wl_display_add_socket_fd(display_, fd) != 0) {
      ::close(fd);
      return;
    }
    wl_global_create(display_, &wl_seat_interface, 1, this, bind_seat);
    wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, bind_notifier);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake_source_ =
        wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_, WL_EVENT_READABLE, on_wake, this);
    thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        wl_event_loop_dispatch(wl_display_get_event_loop(display_), -1);
        wl_display_flush_clients(display_);
      }
    });
    ready_ = true;
  }
  ~StandInCompositor() {
    if (thread_.joinable()) {
      thread_.request_stop();
      poke();
      thread_.join();
    }
    // The loop does not free the sources it holds when it goes.
    if (wake_source_ != nullptr) wl_event_source_remove(wake_source_);
    if (wake_ >= 0) ::close(wake_);
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }

  bool ready() const { return ready_; }
  std::uint32_t requested_timeout() const { return timeout_.load(); }
  void send(Send what) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(what);
    }
    poke();
  }

 private:
  void poke() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
  }

  static int on_wake(int fd, std::uint32_t, void* data) {
    auto* self = static_cast<StandInCompositor*>(data);
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
    std::lock_guard lock(self->mutex_);
    for (Send s : self->queue_) {
      if (self->notification_ == nullptr) continue;
      if (s == Send::Idled) ext_idle_notification_v1_send_idled(self->notification_);
      if (s == Send::Resumed) ext_idle_notification_v1_send_resumed(self->notification_);
    }
    self->queue_.clear();
    return 0;
  }

  static void destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

  static void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  }

  static void get_notification(wl_client* client, wl_resource* notifier, std::uint32_t id,
                               std::uint32_t timeout, wl_resource*) {
    auto* self = static_cast<StandInCompositor*>(wl_resource_get_user_data(notifier));
    static const struct ext_idle_notification_v1_interface impl = {.destroy = destroy};
    wl_resource* r = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
    wl_resource_set_implementation(r, &impl, self, [](wl_resource* gone) {
      auto* s = static_cast<StandInCompositor*>(wl_resource_get_user_data(gone));
      std::lock_guard lock(s->mutex_);
      if (s->notification_ == gone) s->notification_ = nullptr;
    });
    self->timeout_ = timeout;
    std::lock_guard lock(self->mutex_);
    self->notification_ = r;
  }

  static void bind_notifier(wl_client* client, void* data, std::uint32_t, std::uint32_t id) {
    static const struct ext_idle_notifier_v1_interface impl = {.destroy = destroy,
                                                               .get_idle_notification = get_notification};
    wl_resource* r = wl_resource_create(client, &ext_idle_notifier_v1_interface, 1, id);
    wl_resource_set_implementation(r, &impl, data, nullptr);
  }

  std::string path_;
  wl_display* display_ = nullptr;
  int wake_ = -1;
  wl_event_source* wake_source_ = nullptr;
  bool ready_ = false;
  std::atomic<std::uint32_t> timeout_{0};
  std::mutex mutex_;
  std::deque<Send> queue_;
  wl_resource* notification_ = nullptr;
  std::jthread thread_;
};

TEST(IdleWatch, ReadsTheStandardProtocolOnAnyConnectionOfItsOwn) {
  testing_support::TempDir dir;
  StandInCompositor compositor(dir.file("wayland-0"));
  ASSERT_TRUE(compositor.ready());
  auto connection = DisplayConnection::connect(dir.file("wayland-0").c_str());
  ASSERT_TRUE(connection);
  std::atomic<std::int64_t> clock{50'000};
  auto watch = IdleWatch::create(*connection, 4s, [&] { return clock.load(); });
  ASSERT_TRUE(watch);
  connection->start();
  // The watch's listeners run no more before it goes away.
  struct StopFirst {
    DisplayConnection& c;
    ~StopFirst() { c.stop(); }
  } stop_first{*connection};
  EXPECT_EQ(watch->protocol(), "ext-idle-notify-v1");
  EXPECT_EQ(compositor.requested_timeout(), 4'000u);
  EXPECT_EQ(watch->idle_ms(), 0u) << "active until the compositor says otherwise";

  compositor.send(StandInCompositor::Send::Idled);
  ASSERT_TRUE(wait_until([&] { return watch->idle(); }));
  clock += 61'000;
  EXPECT_EQ(watch->idle_ms(), 65'000u);
  compositor.send(StandInCompositor::Send::Resumed);
  ASSERT_TRUE(wait_until([&] { return !watch->idle(); }));
  EXPECT_EQ(watch->idle_ms(), 0u);
}

}  // namespace
}  // namespace platform::wayland
