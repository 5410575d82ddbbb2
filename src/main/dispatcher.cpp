#include "dispatcher.hpp"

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

// A refusal is logged with the command's name and its text; the arguments
// stay out of the log. A polled command's refusal that only repeats the one
// before is no news.
void send(const CommandDef& def, const framework::Reply& reply, const CommandResult& result) {
  if (result.ok()) {
    if (def.polled) repeated_refusals().answered(def);
    reply.ok(result.value());
    return;
  }
  if (def.polled && repeated_refusals().repeats(def, result.error()))
    spdlog::debug("Command {} refused: {}", def.name, result.error());
  else
    spdlog::warn("Command {} refused: {}", def.name, result.error());
  reply.error(result.error());
}

// An argument's refusal names the key and then describes the value it got;
// the log keeps the words up to the key's name only.
void send_argument_refusal(const std::string& name, const framework::Reply& reply, const std::string& refusal) {
  const std::size_t cause = refusal.find("`: ");
  spdlog::warn("Command {} refused: {}", name, refusal.substr(0, cause == std::string::npos ? cause : cause + 1));
  reply.error(refusal);
}

asio::awaitable<void> run_task(framework::App& app, const CommandDef& def, framework::Invocation invocation) {
  CommandResult result = fail("Command " + def.name + " failed");
  try {
    auto args = read_command_args(def.name, def.args, invocation);
    if (!args) {
      send_argument_refusal(def.name, invocation.reply, args.error());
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
      send_argument_refusal(def->name, invocation.reply, args.error());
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
