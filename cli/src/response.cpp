/*
 * Builds the two shapes of a Response: a success, whose data stays unset for a JSON null, and a
 * failure, which keeps ok false and carries an error.
 */
#include "response.h"

namespace kelo {

Response Response::success(json::Value data) {
  Response r;
  r.ok = true;
  if (!data.is_null()) r.data = std::move(data);
  return r;
}

Response Response::from_error(ApiError error) {
  Response r;
  r.error = std::move(error);
  return r;
}

Response Response::invalid_argument(std::string message) {
  return from_error(ApiError::make(code::kInvalidArgument, std::move(message)));
}

Response Response::failed(std::string message) {
  return from_error(ApiError::make(code::kFailed, std::move(message)));
}

}  // namespace kelo
