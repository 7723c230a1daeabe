// The wall clock the store stamps rows with: signed milliseconds since the Unix
// epoch. Safe on any thread.
#pragma once

#include <cstdint>

namespace activity {

std::int64_t now_ms();

}  // namespace activity
