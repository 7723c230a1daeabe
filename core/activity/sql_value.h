// SqlValue: one bound parameter or stored cell (null, integer, real, text or
// blob). The same variant the SQLite wrapper binds and reads; any thread.
#pragma once

#include <span>

#include "util/sqlite.h"

namespace activity {

using SqlValue = db::Value;

// Binds `params` to ?first, ?first+1, ... in order.
inline db::Result<void> bind_params(db::Statement& st, std::span<const SqlValue> params, int first = 1) {
  for (size_t i = 0; i < params.size(); ++i)
    if (auto r = st.bind(first + static_cast<int>(i), params[i]); !r) return r;
  return {};
}

}  // namespace activity
