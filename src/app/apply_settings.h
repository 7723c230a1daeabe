// Applying a saved settings change to the running program: the status item
// on or off, a retention sweep, the store's tracking hours (then
// "activity-changed"), and always "settings-changed". Called by
// update_settings and by the socket's settingsSet after the new record is
// saved and the settings lock released; any thread, holding none of
// AppState's locks. Never fails its caller.
#pragma once

#include "app/app.h"
#include "settings/settings.h"

namespace lib {

// When the events are built: `Now` on the calling thread (the web
// interface's command, whose answer follows the event), `Later` on the
// change-event thread (a socket request that is about to answer).
enum class EventTiming { Now, Later };

void apply_settings(App& app, const settings::Settings& previous, const settings::Settings& next,
                    EventTiming timing = EventTiming::Later);

}  // namespace lib
