#pragma once
// Permission identifiers and what each grants: operations as the pages send
// them ("plugin:<service>|<operation>") or other identifiers. Each service
// defines its own; the capability names the ones the pages get.
#include <map>
#include <string>
#include <vector>

namespace velbrook::framework {

using PermissionSets = std::map<std::string, std::vector<std::string>>;

// Adds `from` to `into`; an identifier already there throws std::runtime_error.
void merge_permission_sets(PermissionSets& into, const PermissionSets& from);

}  // namespace velbrook::framework
