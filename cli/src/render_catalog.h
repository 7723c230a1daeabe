// Text views of one time entry, of the client and project lists and of one
// project; the flattening of the settings record into dotted keys; and the
// default colour of a new project or category. Views read replies loosely and
// never fail. Pure apart from the time zone; any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json_reader.h"

namespace render {

void entry_detail(std::string& out, const json::Value& reply, bool full);
void clients_table(std::string& out, const json::Value& reply);
void projects_table(std::string& out, const json::Value& projects, const json::Value& names);
void project_detail(std::string& out, const json::Value& reply);
void categories_table(std::string& out, const json::Value& categories);

// Appends (dotted key, JSON text) for every leaf of `value` under `prefix`.
void flatten_settings(const std::string& prefix, const json::Value& value,
                      std::vector<std::pair<std::string, std::string>>& pairs);

// One of ten palette colours, chosen by 32-bit FNV-1a over the name's UTF-16
// code units, as the web interface chooses it.
std::string default_color(std::string_view name);

}  // namespace render
