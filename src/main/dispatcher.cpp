#include "main/dispatcher.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <map>
#include <mutex>

namespace velbrook::host {

namespace {

// The last refusal of each polled command, until it answers otherwise. Any thread.
class RepeatedRefusals {
 public:
  // True when `text` is the command's refusal of its last call too.
  bool repeats(const CommandDef& def, const std::string& text) {
    std::lock_guard lock(mutex_);
    auto [it, added] = last_.try_emplace(&def, text);
    if (added) return false;
    if (it->second == text) return true;
    it->second = text;
    return false;
  }
  void answered(const CommandDef& def) {
    std::lock_guard lock(mutex_);
    last_.erase(&def);
  }

 private:
  std::mutex mutex_;
  std::map<const CommandDef*, std::string> last_;
};

RepeatedRefusals& repeated_refusals() {
  static RepeatedRefusals refusals;
  return refusals;
}

// A refusal goes to the page whole, {code, message}, and to the log with the
// command's name and the words the log may keep (an argument's refusal
// without the value it quotes). A polled command's refusal that only repeats
// the one before is no news.
void send_refusal(const CommandDef& def, const framework::Reply& reply, const Error& refusal) {
  const std::string& logged = refusal.logged.value_or(refusal.message);
  if (def.polled && repeated_refusals().repeats(def, logged))
    spdlog::debug("Command {} refused: {}", def.name, logged);
  else
    spdlog::warn("Command {} refused: {}", def.name, logged);
  reply.error(refusal);
}

void send(const CommandDef& def, const framework::Reply& reply, const CommandResult& result) {
  if (!result.ok()) return send_refusal(def, reply, result.failure());
  if (def.polled) repeated_refusals().answered(def);
  reply.ok(result.value());
}

asio::awaitable<void> run_task(framework::App& app, const CommandDef& def, framework::Invocation invocation) {
  CommandResult result = fail("Command " + def.name + " failed");
  try {
    auto args = read_command_args(def.name, def.args, invocation);
    if (!args) {
      send_refusal(def, invocation.reply, args.failure());
      co_return;
    }
    result = co_await std::get<AsyncCommand>(def.body)(app, args.value());
  } catch (const std::exception& e) {
    result = fail(def.name + " failed: " + e.what());
  }
  send(def, invocation.reply, result);
}

// One strand per in-order command and application. Only the event-loop
// thread dispatches, so the map needs no lock.
asio::strand<asio::io_context::executor_type> call_order_strand(framework::App& app, const CommandDef& def) {
  struct Strands {
    std::map<const CommandDef*, asio::strand<asio::io_context::executor_type>> by_command;
  };
  auto strands = app.state<Strands>();
  if (!strands) {
    app.manage(std::make_shared<Strands>());
    strands = app.state<Strands>();
  }
  auto it = strands->by_command.find(&def);
  if (it == strands->by_command.end())
    it = strands->by_command.emplace(&def, asio::make_strand(app.runtime().io())).first;
  return it->second;
}

}  // namespace

bool dispatch_command(framework::App& app, framework::Invocation& invocation, const CommandTable& table) {
  const CommandDef* def = table.find(invocation.name);
  if (!def) return false;

  if (const auto* on_main = std::get_if<MainThreadCommand>(&def->body)) {
    auto args = read_command_args(def->name, def->args, invocation);
    if (!args)
      send_refusal(*def, invocation.reply, args.failure());
    else
      send(*def, invocation.reply, (*on_main)(app, args.value()));
    return true;
  }
  if (def->in_call_order)
    asio::co_spawn(call_order_strand(app, *def), run_task(app, *def, std::move(invocation)), asio::detached);
  else
    app.runtime().spawn(run_task(app, *def, std::move(invocation)));
  return true;
}

}  // namespace velbrook::host
