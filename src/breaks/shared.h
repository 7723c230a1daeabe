// breaks::Shared: the break machinery as the program keeps it, one per
// process, registered on the App by restore_runtime at start-up. The runtime
// lock guards the break state machine; the second lock the state last sent to
// the windows; the surface lock the reminder panel's flags. Lock order: the
// runtime's before the store's or the stopwatches'; the other two only after
// the runtime's is released. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "breaks/break_runtime.h"
#include "breaks/break_state.h"
#include "platform/desktop.h"
#include "util/guarded_lock.h"

namespace breaks {

// The reminder panel's flags (the window itself belongs to the desktop shell).
struct SurfaceState {
  std::optional<std::pair<double, double>> size;  // what the page last asked for, logical points
  bool wanted = false;
  bool show_pending = false;
};

// The desktop shell's side of the reminder panel; absent without windows.
// Called on whichever thread updates the panel; implementations post their
// window work to the main loop and never wait for it.
class ReminderPanel {
 public:
  virtual ~ReminderPanel() = default;
  // Create the hidden window when needed and hide it when not wanted.
  virtual void update(bool wanted) = 0;
  // Size, place and (when `show`) show the window without focusing it.
  virtual void place(double width, double height, bool show) = 0;
  virtual bool exists() = 0;
  virtual bool visible() = 0;
};

struct Shared {
  explicit Shared(BreakRuntime runtime, std::unique_ptr<platform::Chime> chime)
      : runtime(std::move(runtime)), chime(std::move(chime)) {}

  util::Guarded<BreakRuntime> runtime;
  util::Guarded<std::optional<BreakState>> last_emitted;
  util::Guarded<SurfaceState> surface;
  std::unique_ptr<platform::Chime> chime;  // may be null: no sound
  std::shared_ptr<ReminderPanel> panel;    // set by the shell before threads start
};

}  // namespace breaks
