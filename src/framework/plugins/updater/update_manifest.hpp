#pragma once
// The release manifest at the update endpoint:
//   { "version": "1.2.0", "notes": "…", "pub_date": "2025-01-31T09:05:07Z",
//     "platforms": { "linux-x86_64": { "url": "https://…", "signature": "<base64 of the .minisig file>" }, … } }
#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velbrook::framework::updater {

struct Update {
  std::string version;
  std::string current_version;
  std::string date;  // pub_date as the manifest gives it
  std::string notes;
  std::string url;        // of the package for this platform
  std::string signature;  // as the manifest gives it
};

// The manifest key of the platform this host runs on, e.g. "linux-x86_64".
std::string current_target();

// The update the manifest offers over `current_version`, or nullopt when its
// version is not newer. A manifest that cannot be read is an error.
Result<std::optional<Update>> read_manifest(const std::string& body, const std::string& current_version,
                                            const std::string& target);

}  // namespace velbrook::framework::updater
