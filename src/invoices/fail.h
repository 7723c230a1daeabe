// The error of an invoice operation: the message the user reads. Any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace invoices {

inline std::unexpected<std::string> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

}  // namespace invoices
