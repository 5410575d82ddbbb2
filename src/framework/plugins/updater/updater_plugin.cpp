/*
 * Checks an update endpoint for a newer release, downloads its package into a private folder while
 * verifying the minisign signature, and starts it as the installer. start() reads the endpoints
 * and public key from the plug-in settings, and environment variables override both. A "check"
 * stores the offer in offered_; a "download" needs that offer, sets downloading_ so only one runs
 * at a time, and shares a Download record among the transfer callbacks. finish_download then keeps
 * the verified file in verified_ for a later "install", or installs at once. mutex_ guards
 * offered_, downloading_ and verified_, which invocations and transfer callbacks both touch.
 */
#include "framework/plugins/updater/updater_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"
#include "framework/plugins/event_channel.hpp"
#include "framework/plugins/updater/minisign.hpp"

#include <QProcess>
#include <QString>

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>

namespace velbrook::framework {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The largest manifest body kept, 1 MiB.
constexpr size_t kManifestLimit = 1024 * 1024;

// An unset variable and an empty one both read as "", so neither overrides a setting.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A private folder for one download: nobody else can replace the file between
// its verification and its start.
std::optional<fs::path> make_private_dir() {
  std::error_code ec;
  auto base = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string templ = (base / "velbrook-update-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the folder for its owner only.
  if (!mkdtemp(templ.data())) return std::nullopt;
  return fs::path(templ);
}

// The package's file name: the last segment of its URL path, reduced to safe characters.
std::string package_file_name(const std::string& url) {
  // The query and fragment are cut before taking the last segment: ".../dl/App_1.2.AppImage?x=1"
  // gives "App_1.2.AppImage". A URL ending in '/' gives an empty name, and a name starting with
  // '.' is replaced by "update-package" as well.
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string safe;
  for (unsigned char c : name)
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') safe += static_cast<char>(c);
  if (safe.empty() || safe[0] == '.') safe = "update-package";
  return safe;
}

void remove_dir(const fs::path& file) {
  std::error_code ec;
  // Deletes the whole folder that holds the file, so it must only get a package inside its own
  // private folder.
  fs::remove_all(file.parent_path(), ec);
}

}  // namespace

// Shared by the transfer callbacks and finish_download; error records the first failure and stops
// further writes.
struct UpdaterPlugin::Download {
  updater::Update update;
  std::string label;    // the window that asked
  std::string channel;  // its progress event name, or empty
  bool install_after = false;
  Reply reply;
  fs::path file;
  std::ofstream out;
  std::unique_ptr<updater::MinisignVerifier> verifier;
  std::optional<std::string> error;
};

void UpdaterPlugin::start(App& app) {
  // Missing settings become an empty object, and a non-object value is ignored.
  const auto& settings = app.context().plugin_settings.value("updater", json::object());
  if (settings.is_object()) {
    for (const auto& e : settings.value("endpoints", json::array()))
      if (e.is_string()) endpoints_.push_back(e.get<std::string>());
    pubkey_ = settings.value("pubkey", std::string());
  }
  if (auto endpoint = env(kEndpointEnv); !endpoint.empty()) {
    // The variable replaces the whole endpoint list, not only its first entry.
    endpoints_ = {endpoint};
    spdlog::info("updater: the endpoint is replaced by {}", kEndpointEnv);
  }
  if (auto key = env(kPubkeyEnv); !key.empty()) {
    pubkey_ = key;
    spdlog::info("updater: the public key is replaced by {}", kPubkeyEnv);
  }
}

void UpdaterPlugin::stop(App&) {
  std::lock_guard lock(mutex_);
  // A package downloaded but never installed is deleted at shutdown.
  if (verified_) remove_dir(*verified_);
  verified_.reset();
}

bool UpdaterPlugin::invoke(App& app, const std::string& operation, Invocation& inv) {
  if (operation == "check") {
    check(app, inv);
  } else if (operation == "download") {
    download(app, inv, false);
  } else if (operation == "download_and_install") {
    download(app, inv, true);
  } else if (operation == "install") {
    std::optional<fs::path> package;
    {
      // The package is taken out under the lock, so a second "install" finds nothing and answers
      // with an error.
      std::lock_guard lock(mutex_);
      package.swap(verified_);
    }
    if (!package)
      inv.reply.error("No downloaded update to install: download the update first");
    else
      run_installer(app, inv.reply, *package);
  } else {
    return false;
  }
  return true;
}

void UpdaterPlugin::check(App& app, Invocation& inv) {
  if (endpoints_.empty()) {
    inv.reply.error("No update endpoint is configured");
    return;
  }
  check_endpoint(app, inv.reply, 0, {});
}

// Tries the endpoints in order; the first that answers with a manifest decides.
void UpdaterPlugin::check_endpoint(App& app, Reply reply, size_t index, Error last_error) {
  // Past the last endpoint, the error of the last one tried is the answer.
  if (index >= endpoints_.size()) {
    reply.error(last_error);
    return;
  }
  struct Answer {
    long status = 0;
    std::string body;
    bool too_large = false;
  };
  // Shared by the handlers, which fill it while on_done reads it.
  auto answer = std::make_shared<Answer>();
  http::Request request;
  request.url = endpoints_[index];
  request.headers = {{"Accept", "application/json"}};
  request.user_agent = app.context().product_name + "/" + app.context().version;
  request.max_redirects = 10;
  request.stall_timeout_s = 30;

  http::TransferHandlers handlers;
  handlers.on_head = [answer](const http::ResponseHead& head) { answer->status = head.status; };
  handlers.on_data = [answer](std::string_view chunk) {
    // The body never grows past the limit; the flag makes on_done move to the next endpoint.
    if (answer->body.size() + chunk.size() > kManifestLimit) {
      answer->too_large = true;
      return true;
    }
    answer->body.append(chunk);
    return true;
  };
  const std::string url = request.url;
  handlers.on_done = [this, &app, reply, index, answer, url](const Result<void>& outcome) {
    // A transfer without an answer stays one (Refusal::NoAnswer): the page tells it apart.
    Error error;
    if (!outcome)
      error = fail(outcome.failure().refusal, "Failed to check for updates: " + outcome.error());
    else if (answer->status == 204) {  // the release site has nothing for us
      std::lock_guard lock(mutex_);
      offered_.reset();
      return reply.ok(nullptr);
    } else if (answer->status < 200 || answer->status > 299)
      error = fail("Failed to check for updates: " + url + " answered with status " + std::to_string(answer->status));
    else if (answer->too_large)
      error = fail("Failed to check for updates: the manifest at " + url + " is too large");
    // Only a failed transfer or a bad status or size moves to the next endpoint; a manifest that
    // cannot be read answers with an error at once.
    if (!error.message.empty()) return check_endpoint(app, reply, index + 1, error);

    auto update = updater::read_manifest(answer->body, app.context().version, updater::current_target());
    if (!update) return reply.error(update.error());
    {
      std::lock_guard lock(mutex_);
      // The result is stored even when it is empty, so a check that finds nothing newer also
      // clears an older offer.
      offered_ = update.value();
    }
    if (!update.value()) return reply.ok(nullptr);
    const auto& u = *update.value();
    // The manifest's notes are sent to the page as "body".
    reply.ok(json{{"version", u.version}, {"current_version", u.current_version}, {"date", u.date}, {"body", u.notes}});
  };
  app.http().start(std::move(request), std::move(handlers));
}

void UpdaterPlugin::download(App& app, Invocation& inv, bool install_after) {
  const std::string operation = install_after ? "download_and_install" : "download";
  const auto args = read_operation_args(inv, operation, {{"on_event", ArgType::OptionalString}});
  if (!args) return;
  const auto& channel = args->optional_string("on_event");
  if (channel && !is_event_channel(*channel)) {
    inv.reply.error("invalid args `on_event` for command `" + operation + "`: expected an event name");
    return;
  }
  auto d = std::make_shared<Download>();
  {
    std::lock_guard lock(mutex_);
    // Under one lock: an offer is required, only one download runs, and the offer is copied so a
    // later check cannot change it.
    if (!offered_) {
      inv.reply.error("No update to download: check for an update first");
      return;
    }
    if (downloading_) {
      inv.reply.error("An update is being downloaded already");
      return;
    }
    d->update = *offered_;
    downloading_ = true;
  }
  d->label = inv.caller.window_label;
  d->channel = channel.value_or("");
  d->install_after = install_after;
  d->reply = inv.reply;

  // Each early return after downloading_ is set goes through refuse, so the flag is cleared again.
  const auto refuse = [&](const std::string& text) {
    {
      std::lock_guard lock(mutex_);
      downloading_ = false;
    }
    inv.reply.error(text);
  };
  auto key = updater::parse_public_key(pubkey_);
  if (!key) return refuse(key.error());
  auto signature = updater::parse_signature(d->update.signature);
  if (!signature) return refuse(signature.error());
  // The key and the signature are both parsed before anything is written, so bad ones never create
  // a folder.
  d->verifier = std::make_unique<updater::MinisignVerifier>(key.value(), std::move(signature.value()));
  const auto dir = make_private_dir();
  if (!dir) return refuse("Failed to download the update: no folder for the package");
  d->file = *dir / package_file_name(d->update.url);
  d->out.open(d->file, std::ios::binary | std::ios::trunc);
  if (!d->out) {
    // Removes the private folder just made.
    remove_dir(d->file);
    return refuse("Failed to download the update: cannot write " + d->file.string());
  }

  // Sends nothing without an event channel; events go only to the window that asked.
  const auto emit = [&app, d](const char* event, json data) {
    if (d->channel.empty()) return;
    json payload = {{"event", event}};
    if (!data.is_null()) payload["data"] = std::move(data);
    app.emit_to(d->label, d->channel, payload);
  };

  http::Request request;
  request.url = d->update.url;
  request.user_agent = app.context().product_name + "/" + app.context().version;
  request.decode_content = false;  // the bytes on the wire are the signed bytes
  request.max_redirects = 10;
  request.stall_timeout_s = 60;

  http::TransferHandlers handlers;
  handlers.on_head = [d, emit](const http::ResponseHead& head) {
    // After a bad status no Started event is sent, and on_data drops every chunk.
    if (head.status < 200 || head.status > 299) {
      d->error =
          "Failed to download the update: " + d->update.url + " answered with status " + std::to_string(head.status);
      return;
    }
    emit("Started", {{"contentLength", head.content_length ? json(*head.content_length) : json(nullptr)}});
  };
  handlers.on_data = [d, emit](std::string_view chunk) {
    if (d->error) return true;
    d->out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!d->out) {
      d->error = "Failed to download the update: cannot write " + d->file.string();
      return true;
    }
    // The verifier gets the same bytes that were written, so it checks exactly the file on disk.
    d->verifier->update(chunk);
    emit("Progress", {{"chunkLength", chunk.size()}});
    return true;
  };
  handlers.on_done = [this, &app, d, emit](const Result<void>& outcome) {
    // Finished means the transfer ended; the signature is checked only afterwards, in
    // finish_download, and can still fail.
    if (outcome && !d->error) emit("Finished", nullptr);
    finish_download(app, d, outcome);
  };
  app.http().start(std::move(request), std::move(handlers));
}

void UpdaterPlugin::finish_download(App& app, std::shared_ptr<Download> d, const Result<void>& outcome) {
  d->out.close();
  // A handler's error comes before the transfer's own, and the signature is checked only when
  // neither exists.
  std::optional<std::string> error = d->error;
  if (!error && !outcome) error = "Failed to download the update: " + outcome.error();
  if (!error) {
    if (auto verified = d->verifier->finish(); !verified) error = verified.error();
  }
  {
    std::lock_guard lock(mutex_);
    downloading_ = false;
    // A new verified package replaces the previous one and deletes its folder; a
    // download-and-install is not stored, since it is started at once.
    if (!error && !d->install_after) {
      if (verified_) remove_dir(*verified_);
      verified_ = d->file;
    }
  }
  if (error) {
    // On any failure the package folder is deleted before the error reply.
    remove_dir(d->file);
    spdlog::warn("updater: {}", *error);
    d->reply.error(*error);
    return;
  }
  spdlog::info("updater: version {} downloaded and verified", d->update.version);
  if (d->install_after)
    run_installer(app, d->reply, d->file);
  else
    d->reply.ok();
}

// Starts the verified package as the installer and ends the program, as an
// installer that replaces the program needs.
void UpdaterPlugin::run_installer(App& app, const Reply& reply, const fs::path& package) {
  std::error_code ec;
  // Owner-only read, write and execute so the package can run; an error here is not checked.
  fs::permissions(package, fs::perms::owner_all, fs::perm_options::replace, ec);
  // The start runs in the callback given to post_to_main, which gets its own copies of the reply
  // and the package path.
  app.post_to_main([&app, reply, package] {
    QString error;
    qint64 pid = 0;
    QProcess process;
    process.setProgram(QString::fromStdString(package.string()));
    process.setWorkingDirectory(QString::fromStdString(package.parent_path().string()));
    process.setStandardInputFile(QProcess::nullDevice());
    // When the start fails, the package is deleted, so trying again needs a new download.
    if (!process.startDetached(&pid)) {
      remove_dir(package);
      reply.error("Failed to start the installer: " + process.errorString().toStdString());
      return;
    }
    spdlog::info("updater: installer started (pid {}); the program ends", pid);
    reply.ok();
    // The reply goes out before quit, so the page hears that the installer started.
    app.quit(0);
  });
}

PermissionSets UpdaterPlugin::permissions() const {
  // "updater:default" lists the four allow sets by name, and each of those grants one operation.
  return {
      {"updater:default",
       {"updater:allow-check", "updater:allow-download", "updater:allow-install",
        "updater:allow-download-and-install"}},
      {"updater:allow-check", {"plugin:updater|check"}},
      {"updater:allow-download", {"plugin:updater|download"}},
      {"updater:allow-install", {"plugin:updater|install"}},
      {"updater:allow-download-and-install", {"plugin:updater|download_and_install"}},
  };
}

}  // namespace velbrook::framework
