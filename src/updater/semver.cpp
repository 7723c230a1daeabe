/*
 * Reads version text into a Version, writes it back and orders versions. parse cuts off the build
 * part, then the pre-release part, and hands each to identifiers, which splits and checks it; what
 * remains must be three plain numbers. The comparison goes through the numbers first and then uses
 * the same list comparison for pre-release and build identifiers.
 */
#include "updater/semver.h"

#include <algorithm>
#include <charconv>

namespace updater {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// "0" passes but "01" does not. from_chars reports a value beyond 64 bits as an error, so such a
// number is refused, not wrapped.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Empty parts are kept: "rc..1" gives "rc", "" and "1", and empty text gives one empty part, which
// lets the callers refuse them. The parts are views into the given text and live no longer than it
// does.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// Numeric identifiers compare as numbers and sort below alphanumeric ones;
// alphanumeric ones compare in ASCII order.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) {
    // Build metadata may carry leading zeros: compare the digits without them.
    std::string_view x = a, y = b;
    // "007" becomes "7". For all zeros the search gives npos, and std::min turns that into the
    // whole length, leaving an empty view that ranks lowest.
    x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
    y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
    // Without leading zeros the longer number is the larger one, and equal lengths compare digit
    // by digit. Nothing is converted, so digits of any length can't overflow.
    if (auto c = x.size() <=> y.size(); c != 0) return c;
    if (auto c = x.compare(y) <=> 0; c != 0) return c;
    // Equal numbers with different zeros still need an order: "7" sorts below "07", so two
    // different texts never count as equal.
    return a.size() <=> b.size();
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  // When the shared identifiers are equal the longer list is higher: alpha is below alpha.1. An
  // empty build list is therefore below any other, which puts 1.0.0 below 1.0.0+a.
  return a.size() <=> b.size();
}

std::optional<std::vector<std::string>> identifiers(std::string_view text, bool numeric_without_zeros) {
  std::vector<std::string> out;
  for (std::string_view part : split(text, '.')) {
    if (!identifier_chars(part)) return std::nullopt;
    // Applies to pre-release text only. Since number does the check, digits beyond 64 bits are
    // refused along with leading zeros.
    if (numeric_without_zeros && all_digits(part) && !number(part)) return std::nullopt;
    out.emplace_back(part);
  }
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '.';
    out += p;
  }
  return out;
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
  Version v;
  // The build part must go first because it may contain a "-": in 1.0.0+a-b there is no
  // pre-release. The first "-" of the rest then starts the pre-release, so 1.4.0-alpha-2.x has the
  // identifiers "alpha-2" and "x".
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string Version::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + join(pre);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A pre-release sorts below the release itself.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  return compare_identifiers(a.build, b.build);
}

}  // namespace updater
