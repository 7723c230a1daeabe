// TRY: propagate the error of a util::Result (or any std::expected) so that
// code reads like the happy path. Works in any function whose return type is a
// util::Result whose error type can be built from the expression's error
// type. GCC/Clang statement expression; safe on any thread.
#pragma once

#include <expected>
#include <utility>

#define TRY(expr)                                                             \
  ({                                                                          \
    auto&& try_result_ = (expr);                                              \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                           \
  })
