#pragma once
// The sixteen platform services, registered in their fixed order.
#include "framework/app_builder.hpp"

namespace velbrook::host {

void register_services(framework::AppBuilder& builder);

}  // namespace velbrook::host
