// The settings operations over AppState: the current record, one dotted key
// set, or the whole record saved, under the settings file's lock. Applying a change to the
// running program is the caller's (it gets both records). Any thread.
#pragma once

#include <string_view>

#include "services/error.h"
#include "settings/settings.h"
#include "util/json_reader.h"

class AppState;

namespace services {

settings::Settings current_settings(AppState& state);

struct SettingsChange {
  settings::Settings previous;
  settings::Settings next;
};
// Any refusal, a failed write included, is InvalidArgument with the file's
// text and leaves the settings as they were.
Result<SettingsChange> set_setting(AppState& state, std::string_view key, const json::Value& value);
// The whole record saved as given; a failed write fails with the file's text
// and leaves the settings as they were.
Result<SettingsChange> save_settings(AppState& state, const settings::Settings& wanted);

}  // namespace services
