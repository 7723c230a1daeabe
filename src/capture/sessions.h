// Manual sessions: a focus session or a break declared by the user (or by the
// break machinery) instead of inferred from the window in front. A session is
// an open "focus" or "break" segment; starting one closes whatever was open at
// the same instant. Called from the main thread (commands), socket threads
// (the focus hooks) and the capture thread (break actions, under the break
// runtime's lock); each takes the store lock itself and emits only after
// releasing it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "util/result.h"

namespace lib {

// kind "focus" or "break" (exactly); otherwise "cannot start a session of
// kind {kind}" and nothing changes. The label is trimmed; an empty one counts
// as none.
util::Result<void, std::string> begin_session(App& app, std::string_view kind,
                                              const std::optional<std::string>& label);
// Ends whatever segment is open (an activity segment too); no open segment is
// no error.
util::Result<void, std::string> end_session(App& app);

}  // namespace lib
