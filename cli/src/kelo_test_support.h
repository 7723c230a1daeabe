// Helpers shared by kelo's unit tests: a scoped time zone and environment
// variable, and UTC instants from calendar fields. Tests only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "testing/scoped_env.h"
#include "testing/time_zone.h"

namespace kelo_testing {

using testing_support::ScopedEnv;
using testing_support::utc_ms;

}  // namespace kelo_testing
