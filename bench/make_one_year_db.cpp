// Writes the one-year benchmark database and prints what it holds.
//   make_one_year_db            generate the cache when missing, print its path
//   make_one_year_db FILE       write a fresh copy to FILE (must not exist)
#include <chrono>
#include <cstdio>

#include "one_year_db.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: make_one_year_db [FILE]\n");
    return 2;
  }
  if (argc == 1) {
    const auto& db = bench::one_year_db();
    std::printf("%s\nnow_ms %lld\n", db.path.c_str(), static_cast<long long>(db.now_ms));
    return 0;
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto counts = bench::generate_one_year_db(argv[1]);
  if (!counts) {
    std::fprintf(stderr, "make_one_year_db: %s\n", counts.error().text.c_str());
    return 1;
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "%s in %.1f s: %lld working days, %lld segments, %lld entries, %lld apps and sites, "
      "%lld projects, %lld suggestions, %lld invoice lines\n",
      argv[1], s, static_cast<long long>(counts->working_days), static_cast<long long>(counts->segments),
      static_cast<long long>(counts->entries), static_cast<long long>(counts->apps),
      static_cast<long long>(counts->projects), static_cast<long long>(counts->suggestions),
      static_cast<long long>(counts->invoice_lines));
  return 0;
}
