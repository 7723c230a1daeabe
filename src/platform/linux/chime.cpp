/*
 * Wraps one libcanberra context: open creates and labels it, play queues a sound on it without
 * waiting, and the destructor frees it.
 */
#include "platform/linux/chime.h"

#include <canberra.h>

namespace platform::linux_desktop {

std::unique_ptr<CanberraChime> CanberraChime::open() {
  ca_context* context = nullptr;
  if (ca_context_create(&context) != CA_SUCCESS) return nullptr;
  // Properties set on the context go along with the sounds played on it, so play names only the
  // event.
  ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Hourlark", CA_PROP_APPLICATION_ID,
                          "com.tamblewick.hourlark", nullptr);
  return std::unique_ptr<CanberraChime>(new CanberraChime(context));
}

CanberraChime::~CanberraChime() { ca_context_destroy(static_cast<ca_context*>(context_)); }

void CanberraChime::play() {
  // A missing sound or sound server plays nothing; the break goes on.
  (void)ca_context_play(static_cast<ca_context*>(context_), 0, CA_PROP_EVENT_ID, "complete",
                        CA_PROP_EVENT_DESCRIPTION, "Break", nullptr);
}

}  // namespace platform::linux_desktop
