#pragma once
// The delivery environment of the running host: the platform backend, the
// real pauses, standard output, the one delivery lock and record of
// unfetched pastes of the process, and the identities of the windows handed
// to the pages.
#include "main/delivery/delivery.hpp"
#include "framework/app.hpp"

namespace velbrook::host {

DeliveryEnv host_delivery_env(framework::App& app);

}  // namespace velbrook::host
