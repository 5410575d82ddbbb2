#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts)
// and their precedence, for comparing a release on offer with our own version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework::updater {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// Accepts an optional leading "v"; build metadata ("+…") is read and ignored.
std::optional<SemVer> parse_semver(std::string_view text);

// <0, 0, >0 as a precedes, equals or follows b.
int compare(const SemVer& a, const SemVer& b);

}  // namespace velbrook::framework::updater
