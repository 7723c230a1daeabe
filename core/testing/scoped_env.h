// Test support: an environment variable set (or removed) for one scope, with
// the earlier value put back at its end, whatever assertion ends the test
// early. A change of TZ is applied to the C library's time zone at once. Not
// for threads that read the environment meanwhile. Tests only.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testing_support {

class ScopedEnv {
 public:
  // No value: the variable is removed for the scope.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    put(value);
  }
  // A null pointer removes the variable, as no value does.
  ScopedEnv(const char* name, const char* value)
      : ScopedEnv(name, value ? std::optional<std::string>(value) : std::nullopt) {}
  ~ScopedEnv() { put(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void put(const std::optional<std::string>& value) const {
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
    if (name_ == "TZ") tzset();
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testing_support
