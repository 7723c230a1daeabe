// The break chime through libcanberra (the desktop's sound theme, event
// "complete"). play() starts the sound and returns; any thread, one at a time.
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace platform::linux_desktop {

class CanberraChime final : public Chime {
 public:
  // None when libcanberra cannot open a context.
  static std::unique_ptr<CanberraChime> open();
  ~CanberraChime() override;
  void play() override;

 private:
  explicit CanberraChime(void* context) : context_(context) {}
  void* context_;
};

}  // namespace platform::linux_desktop
