#pragma once
// Reads and checks the arguments of the HTTP service's fetch operation:
//   { "method": "POST", "url": "https://…", "headers": [["name", "value"], …], "body": "<base64>" | null }
#include "framework/context.hpp"
#include "core/result.hpp"
#include "framework/net/http_client.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velbrook::framework::http {

// The URL must match the capability's HTTP scope; that refusal comes before
// any other check of the URL, and nothing is sent.
Result<Request> parse_fetch_args(const nlohmann::json& args, const Capability& capability);

// Strict standard Base64 (with padding), as the pages' http module sends bodies.

}  // namespace velbrook::framework::http
