#pragma once
// The platform services that the pages reach, registered in their fixed order.
#include "framework/app_builder.hpp"

namespace velbrook::host {

void register_services(framework::AppBuilder& builder);

// The permission sets of the core and of the services above, as the
// program resolves its capability with them.
framework::PermissionSets built_in_permission_sets();

}  // namespace velbrook::host
