#include "dispatcher.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <map>

namespace velbrook::host {

namespace {

// A refusal is logged with the command's name and its text; the arguments
// stay out of the log.
void send(const std::string& name, const framework::Reply& reply, const CommandResult& result) {
  if (result.ok()) {
    reply.ok(result.value());
    return;
  }
  spdlog::warn("Command {} refused: {}", name, result.error());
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
  send(def.name, invocation.reply, result);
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
      send(def->name, invocation.reply, (*on_main)(app, args.value()));
    return true;
  }
  if (def->in_call_order)
    asio::co_spawn(call_order_strand(app, *def), run_task(app, *def, std::move(invocation)), asio::detached);
  else
    app.runtime().spawn(run_task(app, *def, std::move(invocation)));
  return true;
}

}  // namespace velbrook::host
