#pragma once
// The updater "updater":
//   check {}                        -> null, or {version, current_version, date, body}
//   download {on_event}             -> null once the package is downloaded and its signature verified
//   install {}                      -> starts the verified package's installer; the program then ends (code 0)
//   download_and_install {on_event} -> both
// Progress reaches the calling window as events named `on_event`, with the
// payloads {event: "Started", data: {contentLength}} (null when the server
// announces none), {event: "Progress", data: {chunkLength}} and {event: "Finished"}.
// Only the package of the last check's manifest is ever downloaded, and a
// package whose minisign signature does not verify against the configured key
// is deleted, never run.
//
// The endpoints and the public key are the "updater" plug-in settings. A test
// may replace them through the environment: VELBROOK_UPDATER_ENDPOINT (one
// manifest URL) and VELBROOK_UPDATER_PUBKEY (the key as the settings hold it).
#include "framework/plugin.hpp"
#include "framework/net/http_client.hpp"
#include "framework/plugins/updater/update_manifest.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velbrook::framework {

class UpdaterPlugin : public Plugin {
 public:
  static constexpr const char* kEndpointEnv = "VELBROOK_UPDATER_ENDPOINT";
  static constexpr const char* kPubkeyEnv = "VELBROOK_UPDATER_PUBKEY";

  std::string_view name() const override { return "updater"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  void stop(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  struct Download;
  void check(App& app, Invocation& inv);
  void check_endpoint(App& app, Reply reply, size_t index, Error last_error);
  void download(App& app, Invocation& inv, bool install_after);
  void finish_download(App& app, std::shared_ptr<Download> d, const Result<void>& outcome);
  void run_installer(App& app, const Reply& reply, const std::filesystem::path& package);

  std::vector<std::string> endpoints_;
  std::string pubkey_;
  std::mutex mutex_;
  std::optional<updater::Update> offered_;  // found by the last check
  bool downloading_ = false;
  std::optional<std::filesystem::path> verified_;  // downloaded and verified, not yet installed
};

}  // namespace velbrook::framework
