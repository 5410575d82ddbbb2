/*
 * The first definition is kept; a repeat throws instead of overwriting it, after the earlier
 * entries were already added.
 */
#include "framework/permission_sets.hpp"

#include <stdexcept>

namespace velbrook::framework {

void merge_permission_sets(PermissionSets& into, const PermissionSets& from) {
  for (const auto& [identifier, grants] : from)
    if (!into.emplace(identifier, grants).second)
      throw std::runtime_error("the permission " + identifier + " is defined twice");
}

}  // namespace velbrook::framework
