// The invoice commands' Access over the program's AppState: the store's
// main connection and the reading connection under their own locks (either
// poisoned answers "poisoned lock: another task failed inside"), the wall
// clock, and the caller's "entries-changed" notifier. Built by the command
// wrappers; the AppState must outlive it.
#pragma once

#include <functional>

#include "invoices/access.h"
#include "state/app_state.h"

namespace invoices {

Access access_for(AppState& state, std::function<void()> entries_changed);

}  // namespace invoices
