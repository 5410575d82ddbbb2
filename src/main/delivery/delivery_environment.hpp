#pragma once
// The delivery environment of the running host: the platform backend, the
// real pauses, standard output, and the one delivery lock and record of
// unfetched pastes of the process.
#include "delivery/delivery.hpp"
#include "framework/app.hpp"

namespace velbrook::host {

DeliveryEnv host_delivery_env(framework::App& app);

}  // namespace velbrook::host
