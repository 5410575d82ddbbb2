#pragma once
// The hash of the embedded asset table's perfect hash. The generator searches
// a seed for it at build time; the lookup uses the same function.
#include <cstdint>
#include <string_view>

namespace velbrook::framework {

constexpr std::uint64_t asset_key_hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  return h;
}

}  // namespace velbrook::framework
