// g++'s coverage hooks that libFuzzer lacks. trace-pc: each instrumented
// edge bumps one of 64 Ki counters, chosen by its return address, in the
// section libFuzzer reads as extra coverage counters. g++ also traces
// floating-point comparisons, which libFuzzer has no use for.
#include <cstdint>

extern "C" {

__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t hourlark_edge_counters[1 << 16];

__attribute__((no_sanitize("address", "undefined"), no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uint8_t& counter = hourlark_edge_counters[(pc ^ (pc >> 16)) & 0xffff];
  counter = static_cast<std::uint8_t>(counter + 1);
}

__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
}
