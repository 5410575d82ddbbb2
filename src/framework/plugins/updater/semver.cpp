/*
 * Parses semantic version text and orders two versions by precedence. parse_semver checks and
 * strips build metadata, keeps the pre-release identifiers as text, and reads the three core
 * numbers. compare uses only the core numbers and the pre-release identifiers, relying on
 * parse_semver having rejected numeric identifiers with leading zeros.
 */
#include "framework/plugins/updater/semver.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velbrook::framework::updater {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

// A numeric part: digits without a leading zero.
std::optional<std::uint64_t> number(std::string_view s) {
  // A leading zero is rejected, so "01" fails while "0" passes.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports values beyond 64 bits, such as "18446744073709551616", as out of range, and
  // those fail here.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Empty parts are kept, so "1..2" yields "1", "", "2"; callers then reject the empty part.
std::vector<std::string_view> split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const auto next = s.find(at, start);
    parts.push_back(s.substr(start, next - start));
    if (next == std::string_view::npos) return parts;
    start = next + 1;
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  // Build metadata is split off first, since it may contain '-' that would otherwise be taken as
  // the start of a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!identifier_chars(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemVer v;
  // The first '-' starts the pre-release, and later dashes belong to it: "1.0.0-rc-1" has the
  // single identifier "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // Numeric identifiers must not have leading zeros: "1.0.0-01" is rejected, "1.0.0-0a" is
      // accepted.
      if (!identifier_chars(part) || (all_digits(part) && !number(part))) return std::nullopt;
      v.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compare(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
    if (x != y) return x < y ? -1 : 1;
  // A release follows every pre-release of the same version.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  const size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < n; ++i) {
    const auto& x = a.pre_release[i];
    const auto& y = b.pre_release[i];
    if (x == y) continue;
    const bool xn = all_digits(x), yn = all_digits(y);
    // Without leading zeros, the longer digit string is the larger number: "9" precedes "10" by
    // length, and equal lengths compare as text.
    if (xn && yn) return x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : (x < y ? -1 : 1);
    if (xn != yn) return xn ? -1 : 1;  // numeric identifiers come first
    return x < y ? -1 : 1;
  }
  // When every shared identifier is equal, the longer list follows: "alpha" precedes "alpha.1".
  return a.pre_release.size() == b.pre_release.size() ? 0 : (a.pre_release.size() < b.pre_release.size() ? -1 : 1);
}

}  // namespace velbrook::framework::updater
