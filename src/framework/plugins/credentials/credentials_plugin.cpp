/*
 * Keeps named secrets in the platform keychain under a service set to the app's identifier in
 * start, so start must run before invoke. set, get and delete each start a QtKeychain job that
 * answers a copied Reply when it finishes. set and delete count the name in writing_ while their
 * job runs, and reserve and release count it in reserved_. pending() turns both tallies into the
 * descriptions the app's quit hold asks for.
 */
#include "framework/plugins/credentials/credentials_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"

#include <qt6keychain/keychain.h>

#include <optional>

namespace velbrook::framework {

using nlohmann::json;

namespace {

bool is_usable_name(const std::string& name) {
  if (name.empty() || name.size() > CredentialsPlugin::kMaxNameLength) return false;
  // Bytes below 0x20 and DEL are refused; bytes from 0x80 up pass, so UTF-8 names are accepted.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Runs one keychain job on the event-loop thread and answers from its end.
template <class Job, class OnDone>
void run_job(Job* job, const std::string& name, OnDone on_done) {
  // The job deletes itself after emitting finished, so no caller keeps or frees it.
  job->setAutoDelete(true);
  // With the insecure fallback off, a missing secret store fails the job instead of writing a
  // plain file.
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(name));
  // The job is the connection's context, so the connection dies with it. The callback gets the
  // captured derived pointer, not the base Job* that finished passes.
  QObject::connect(job, &QKeychain::Job::finished, job, [job, on_done](QKeychain::Job*) { on_done(*job); });
  job->start();
}

std::string describe(const QKeychain::Job& job) {
  const auto text = job.errorString().toStdString();
  // An empty error text falls back to the numeric code, such as "error 5".
  return text.empty() ? "error " + std::to_string(static_cast<int>(job.error())) : text;
}

// Counts `name` up or down in one of the tallies.
void tally(std::map<std::string, int>& names, const std::string& name, int change) {
  // operator[] starts a missing name at 0. A name whose count falls to zero or below is erased, so
  // a release without a reserve (0 - 1 = -1) leaves no entry and no negative count.
  if ((names[name] += change) <= 0) names.erase(name);
}

}  // namespace

void CredentialsPlugin::start(App& app) {
  service_ = app.context().identifier;
  // pending is the check the app consults while holding a quit.
  app.hold_quit_while([this] { return pending(); });
}

std::vector<std::string> CredentialsPlugin::pending() const {
  std::vector<std::string> out;
  for (const auto& [name, count] : writing_) out.push_back("storing " + name + " in the credential store");
  // A name that is both reserved and being written is listed once, under its write.
  for (const auto& [name, count] : reserved_)
    if (!writing_.count(name)) out.push_back("the new " + name + " for the credential store");
  return out;
}

bool CredentialsPlugin::invoke(App&, const std::string& operation, Invocation& inv) {
  if (operation != "set" && operation != "get" && operation != "delete" && operation != "reserve" &&
      operation != "release")
    return false;
  // Every operation needs a name; only set also needs a value.
  std::vector<ArgSpec> specs = {{"name", ArgType::String}};
  if (operation == "set") specs.push_back({"value", ArgType::String});
  const auto args = read_operation_args(inv, operation, specs);
  if (!args) return true;
  const std::string& name = args->string("name");
  if (!is_usable_name(name)) {
    inv.reply.error("invalid args `name` for command `" + operation +
                    "`: expected a non-empty name of at most 256 characters without control characters");
    return true;
  }
  if (operation == "reserve" || operation == "release") {
    // reserve and release only adjust the tally and never touch the keychain.
    tally(reserved_, name, operation == "reserve" ? 1 : -1);
    inv.reply.ok();
    return true;
  }
  const QString service = QString::fromStdString(service_);
  // A copy of the reply, so the job callbacks can answer after invoke has returned.
  Reply reply = inv.reply;

  if (operation == "set") {
    const std::string& value = args->string("value");
    // The limit is on the UTF-8 bytes of the value: 65536 passes, 65537 is refused.
    if (value.size() > kMaxValueBytes) {
      reply.error("invalid args `value` for command `set`: expected a string of at most 65536 bytes");
      return true;
    }
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setTextData(QString::fromStdString(value));
    // The name counts as pending from before the job starts until its callback runs.
    tally(writing_, name, 1);
    run_job(job, name, [this, name, reply](QKeychain::WritePasswordJob& j) {
      tally(writing_, name, -1);
      if (j.error() == QKeychain::NoError)
        reply.ok();
      else
        reply.error("Failed to store the credential: " + describe(j));
    });
  } else if (operation == "get") {
    run_job(new QKeychain::ReadPasswordJob(service), name, [reply](QKeychain::ReadPasswordJob& j) {
      if (j.error() == QKeychain::NoError)
        reply.ok(j.textData().toStdString());
      else if (j.error() == QKeychain::EntryNotFound)
        reply.ok(nullptr);
      else
        reply.error("Failed to read the credential: " + describe(j));
    });
  } else {
    // A deletion counts as a write, so a quit also waits for it.
    tally(writing_, name, 1);
    run_job(new QKeychain::DeletePasswordJob(service), name, [this, name, reply](QKeychain::DeletePasswordJob& j) {
      tally(writing_, name, -1);
      // A missing entry counts as deleted, so deleting twice succeeds.
      if (j.error() == QKeychain::NoError || j.error() == QKeychain::EntryNotFound)
        reply.ok();
      else
        reply.error("Failed to delete the credential: " + describe(j));
    });
  }
  return true;
}

PermissionSets CredentialsPlugin::permissions() const {
  return {
      {"credentials:default",
       {"plugin:credentials|set", "plugin:credentials|get", "plugin:credentials|delete", "plugin:credentials|reserve",
        "plugin:credentials|release"}},
  };
}

}  // namespace velbrook::framework
