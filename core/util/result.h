// util::Result<T, E>: an operation's value or its error, a std::expected that
// cannot be dropped unread. Every function that can fail returns one; TRY
// (util/try.h) passes its error on. Plain value; any thread.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace util {

// Nodiscard through the type, so no declaration can forget it. Built and used
// exactly as the std::expected it derives from: `return value;`,
// `return std::unexpected(error);`, `return {};` for Result<void, E>.
template <class T, class E = std::string>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using Base = std::expected<T, E>;
  using Base::Base;
  Result() = default;
  Result(const Base& other) : Base(other) {}                       // NOLINT(google-explicit-constructor)
  Result(Base&& other) noexcept(noexcept(Base(std::move(other))))  // NOLINT(google-explicit-constructor)
      : Base(std::move(other)) {}
};

// Drops a result on purpose: the caller has no use for its value and no
// better answer to its error than the one already given. Say why beside it.
template <class T, class E>
void ignore(const Result<T, E>&) {}

}  // namespace util
