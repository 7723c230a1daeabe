// Test support for the dispatcher: a recording host, and helpers that run
// one operation as the socket would against a real AppState. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rpc/dispatch.h"
#include "testing/test_app_state.h"

namespace rpc_testing {

struct RecordingHost : rpc::RpcHost {
  std::vector<std::string> calls;
  std::vector<std::size_t> after;  // kinds of the requests that succeeded
  std::optional<std::string> focus_error;
  std::optional<json::SortedValue> breaks;
  std::optional<std::pair<settings::Settings, settings::Settings>> settings_change;

  void open_app(bool review) override { calls.push_back(review ? "open review" : "open"); }
  void quit_app() override { calls.push_back("quit"); }
  util::Result<void, std::string> start_focus(const std::optional<std::string>& label) override {
    calls.push_back("focus " + label.value_or("<none>"));
    if (focus_error) return std::unexpected(*focus_error);
    return {};
  }
  util::Result<void, std::string> stop_focus() override {
    calls.push_back("stop");
    return {};
  }
  std::optional<json::SortedValue> break_status() override { return breaks; }
  void settings_changed(const settings::Settings& previous, const settings::Settings& next) override {
    settings_change = {previous, next};
  }
  void after_request(AppState&, const rpc::Request& request) override {
    after.push_back(request.operation.index());
  }
};

class DispatchTest : public testing_support::AppStateTest {
 protected:
  rpc::Response run(rpc::Operation op, rpc::RpcHost* with_host = nullptr, std::uint32_t version = 2) {
    return rpc::handle_request(*state, with_host, data_dir(), rpc::Request{version, std::move(op)});
  }

  // The data of an operation that must succeed (offline unless a host is given).
  json::SortedValue ok(rpc::Operation op, rpc::RpcHost* with_host = nullptr) {
    auto r = run(std::move(op), with_host);
    EXPECT_TRUE(r.ok) << (r.error ? r.error->code + ": " + r.error->message : "");
    return r.data.value_or(json::SortedValue());
  }

  rpc::ApiError fails(rpc::Operation op, rpc::RpcHost* with_host = nullptr) {
    auto r = run(std::move(op), with_host);
    EXPECT_FALSE(r.ok);
    return r.error.value_or(rpc::ApiError{});
  }
};

}  // namespace rpc_testing
