/*
 * Finds a call's command by name, runs its handler on the thread its descriptor asks for and turns
 * the outcome into a reply. router_sink hands a call to invoke, which picks the thread; the
 * handler is then reached through run, which wraps run_handler and shortens its failures. The
 * table has no lock of its own, so add must be finished before calls arrive on several threads.
 */
#include "commands/command_router.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>

namespace brindo {
namespace {

// A successful result is never null, so callers can use the pointer without another check. The
// text has a fixed field name: it tells which command asked, not which state was absent.
template <class T>
Result<T*> managed(T* state, std::string_view command) {
  if (state == nullptr)
    return fail("state not managed for field `s` on command `" + std::string(command) + "`");
  return state;
}

}  // namespace

Result<AppState*> CommandContext::app() const { return managed(services_.app, command_); }

Result<TappedTask*> CommandContext::tapped() const { return managed(services_.tapped, command_); }

Result<const std::filesystem::path*> CommandContext::files() const {
  return managed(services_.files, command_);
}

Result<ImportHolders*> CommandContext::imports() const {
  return managed(services_.imports, command_);
}

Result<DesktopActions*> CommandContext::desktop() const {
  return managed(services_.desktop, command_);
}

std::stop_token CommandContext::stop_token() const {
  return services_.threads != nullptr ? services_.threads->stop_token() : std::stop_token();
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool CommandRouter::add(CommandDescriptor descriptor) {
  const std::string_view name = descriptor.name;
  // emplace leaves an existing entry untouched and reports false in second. The key views the same
  // characters as the stored descriptor's name, so both depend on that text staying alive.
  return table_.emplace(name, std::move(descriptor)).second;
}

const CommandDescriptor* CommandRouter::find(std::string_view name) const {
  const auto it = table_.find(name);
  return it == table_.end() ? nullptr : &it->second;
}

std::vector<std::string_view> CommandRouter::names() const {
  std::vector<std::string_view> out;
  out.reserve(table_.size());
  for (const auto& [name, descriptor] : table_) out.push_back(name);
  // The hash table's order is unspecified; sorting makes the list repeatable. Bytes are compared,
  // so "Z" comes before "a".
  std::sort(out.begin(), out.end());
  return out;
}

Result<Json> CommandRouter::run(CommandServices& services, std::string_view name,
                                const CommandPayload& payload, StoredMark* mark) const {
  Result<Json> answer = run_handler(services, name, payload, mark);
  // An error without a cause has nothing to hide or log and goes back unchanged.
  if (!answer && answer.error().cause() != nullptr) {
    // The caller gets the outermost message alone; the whole chain goes to standard error.
    std::cerr << "command " << name << " failed: " << answer.error().full() << '\n';
    answer = fail(answer.error().outermost());
  }
  return answer;
}

Result<Json> CommandRouter::run_handler(CommandServices& services, std::string_view name,
                                        const CommandPayload& payload, StoredMark* mark) const {
  const CommandDescriptor* descriptor = find(name);
  if (descriptor == nullptr) return fail(command_not_found_text(name), ErrorKind::kNotFound);
  // args and ctx live on this stack frame and borrow the payload and the services, so a handler
  // must not keep references to them for work that outlasts it.
  const CommandArgs args(descriptor->name, payload);
  const CommandContext ctx(descriptor->name, descriptor->store_line, args, services, mark);
  // The one boundary where an unexpected exception of a handler turns into an answer.
  try {
    return descriptor->handler(ctx);
  } catch (const std::exception& e) {
    return fail("command " + std::string(name) + " failed: " + e.what());
  } catch (...) {
    return fail("command " + std::string(name) + " failed");
  }
}

bool CommandRouter::invoke(CommandServices& services, CommandCall call,
                           const CommandSpawner& spawn) const {
  const CommandDescriptor* descriptor = find(call.name);
  // No reply has been given at this point; the caller has to answer the call.
  if (descriptor == nullptr) return false;
  if (descriptor->run == CommandRun::Inline) {
    call.reply(run(services, descriptor->name, call.payload, call.mark.get()));
    return true;
  }
  // std::function needs a callable it can copy. Sharing the call gives every copy of work the same
  // payload and reply, and keeps the reply at hand here if no thread can be started.
  auto shared = std::make_shared<CommandCall>(std::move(call));
  auto work = [this, &services, shared] {
    shared->reply(run(services, shared->name, shared->payload, shared->mark.get()));
  };
  if (descriptor->run != CommandRun::Blocking) {
    spawn(std::move(work));
    return true;
  }
  Result<ThreadGroup*> threads = managed(services.threads, descriptor->name);
  if (!threads) {
    // The call is answered here, so the result is still true; false would make router_sink reply a
    // second time.
    shared->reply(std::unexpected(std::move(threads.error())));
    return true;
  }
  // Its name is the command's, so that quitting can say which one it left.
  const JobKind kind{descriptor->name, AtQuit::kStopped};
  // The token passed in is ignored because the handler gets its stop from ctx.stop_token(), which
  // asks the same thread group.
  if (Status started = (*threads)->try_start(kind, [work](const std::stop_token&) { work(); });
      !started) {
    shared->reply(fail("command " + std::string(descriptor->name) +
                       " could not start: " + started.error().message()));
  }
  return true;
}

CommandSink router_sink(const CommandRouter& router, CommandServices& services,
                        CommandSpawner spawn) {
  return [&router, &services, spawn = std::move(spawn)](CommandCall call) {
    // The call is moved into invoke, so the name and the reply are copied first for the not-found
    // answer.
    const std::string name = call.name;
    auto reply = call.reply;
    if (!router.invoke(services, std::move(call), spawn))
      reply(fail(command_not_found_text(name), ErrorKind::kNotFound));
  };
}

}  // namespace brindo
