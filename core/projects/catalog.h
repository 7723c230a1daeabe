// The catalog's records: categories, projects, clients and matching rules,
// with the create and patch payloads that the commands and the socket decode.
// Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace projects {

// A patch field that a null can clear: outer nullopt keeps the stored value,
// an inner nullopt clears it, a value replaces it.
template <class T>
using Clearable = std::optional<std::optional<T>>;

// Applies one field of a patch: a value given replaces the stored one.
template <class T>
void replace_if(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

struct Category {
  std::string id;
  std::string name;
  std::string color;
  std::optional<std::string> description;
  std::optional<std::string> ai_prompt;
  bool billable_default = false;
  bool counts_as_work = true;
  bool archived = false;
  std::int64_t sort = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;

  bool operator==(const Category&) const = default;
};

struct Project {
  std::string id;
  std::optional<std::string> client_id;
  std::string name;
  std::string color;
  std::optional<std::string> description;
  std::optional<std::string> ai_hints;
  std::string status = "active";
  std::optional<std::int64_t> due_date;
  std::string budget_kind = "none";
  std::optional<double> budget_value;
  std::string budget_period = "total";
  bool billable_default = false;
  std::optional<double> hourly_rate;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;

  bool operator==(const Project&) const = default;
};

struct Client {
  std::string id;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<double> default_rate;
  std::optional<std::string> currency;
  std::optional<std::string> notes;
  std::optional<std::int64_t> archived_at;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;

  bool operator==(const Client&) const = default;
};

// A matching rule as the matcher and the classification vote see it. The
// table's enabled flag and times stay in the table.
struct Rule {
  std::string id;
  std::string match_kind;
  std::string pattern;
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  std::int64_t priority = 0;
  std::string origin = "manual";

  bool operator==(const Rule&) const = default;
};

// Create and patch payloads. An unset optional is a key the payload did not
// carry (or carried as null where null means "keep"); the stores fill the
// defaults.

struct NewCategory {
  std::string name;
  std::string color;
  std::optional<std::string> description;
  std::optional<std::string> ai_prompt;
  std::optional<bool> billable_default;
  std::optional<bool> counts_as_work;
  std::optional<std::int64_t> sort;
};

// Null keeps every field of a category, so there is nothing to clear.
struct UpdateCategory {
  std::optional<std::string> name;
  std::optional<std::string> color;
  std::optional<std::string> description;
  std::optional<std::string> ai_prompt;
  std::optional<bool> billable_default;
  std::optional<bool> counts_as_work;
  std::optional<bool> archived;
  std::optional<std::int64_t> sort;
};

struct NewProject {
  std::optional<std::string> client_id;
  std::string name;
  std::string color;
  std::optional<std::string> description;
  std::optional<std::string> ai_hints;
  std::optional<std::string> status;
  // An instant, unsigned as the protocol carries it; stored signed.
  std::optional<std::uint64_t> due_date;
  std::optional<std::string> budget_kind;
  std::optional<double> budget_value;
  std::optional<std::string> budget_period;
  std::optional<bool> billable_default;
  std::optional<double> hourly_rate;
};

struct UpdateProject {
  // An empty text clears the client like null does.
  Clearable<std::string> client_id;
  std::optional<std::string> name;
  std::optional<std::string> color;
  Clearable<std::string> description;
  Clearable<std::string> ai_hints;
  std::optional<std::string> status;
  Clearable<std::uint64_t> due_date;
  std::optional<std::string> budget_kind;
  Clearable<double> budget_value;
  std::optional<std::string> budget_period;
  std::optional<bool> billable_default;
  Clearable<double> hourly_rate;
};

struct NewClient {
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<double> default_rate;
  std::optional<std::string> currency;
  std::optional<std::string> notes;
};

struct UpdateClient {
  std::optional<std::string> name;
  Clearable<std::string> email;
  Clearable<std::string> address;
  Clearable<double> default_rate;
  Clearable<std::string> currency;
  Clearable<std::string> notes;
  std::optional<bool> archived;
};

// Applies a clearable patch field to a stored optional.
template <class T>
void apply_patch(std::optional<T>& field, const Clearable<T>& patch) {
  if (patch) field = *patch;
}

}  // namespace projects
