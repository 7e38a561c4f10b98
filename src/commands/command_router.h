#pragma once
// The command router: the one door through which the page reaches the backend. A table of
// descriptors (name, where it runs, the number of its store step's slow-log label, handler),
// filled by one registrar per command family:
//
//   void register_undo_commands(CommandRouter& router) {
//     router.add({"undo", CommandRun::Worker, store_line::kUndo, undo_command});
//   }
//
// A handler reads its arguments from the context in its own order (command_args.h), runs its
// store step with ctx.with_store(op) (with_store.h) and returns its result as JSON, keys in
// their declared order; a command that returns nothing answers null. A failure's outermost
// message is what the page shows: context a handler or a lower layer adds ("copying <path>")
// is the answer, and the causes beneath it go to the log only.
//
// Names are compared byte for byte. An unknown name is not handled: the bridge answers
// "Command <name> not found" (command_not_found_text).

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command_args.h"
#include "commands/desktop_actions.h"
#include "commands/held_lists.h"
#include "commands/store_access/app_state.h"
#include "commands/store_access/with_store.h"
#include "commands/tapped_task.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/thread_group.h"

namespace brindo {

// Inline commands run on the thread that delivers the call and never take the store lock;
// worker commands run as tasks on worker threads. Blocking commands, which may wait minutes
// for something outside the program (a sign-in in the browser), run on a thread of their own
// beside the workers, so that waiting leaves every worker free: a thread of the services'
// ThreadGroup, whose stop (quitting) ends their waits and transfers.
enum class CommandRun { Inline, Worker, Blocking };

// The shell's managed state a command may ask for. Absent state makes the asking command fail
// with the "state not managed" text; setup registers everything before the first call.
struct CommandServices {
  AppState* app = nullptr;
  TappedTask* tapped = nullptr;                  // the task id a start-up link keeps for the page
  const std::filesystem::path* files = nullptr;  // the attachments folder beside the database
  ImportHolders* imports = nullptr;              // lists read and not yet imported
  DesktopActions* desktop = nullptr;             // opening links and files, the sample reminder
  // The program's threads: blocking commands run on threads of this group, and every
  // command's waits and transfers end at its stop. Without it blocking commands fail with the
  // "state not managed" text and nothing stops a command.
  ThreadGroup* threads = nullptr;
};

class CommandContext {
 public:
  // `mark`, when not null, receives what the command's store steps wrote (stored_mark.h).
  CommandContext(std::string_view command, int store_line, const CommandArgs& args,
                 CommandServices& services, StoredMark* mark = nullptr)
      : command_(command), store_line_(store_line), args_(args), services_(services), mark_(mark) {}

  std::string_view command() const { return command_; }
  const CommandArgs& args() const { return args_; }
  // The command's store-step label number.
  int store_line() const { return store_line_; }

  // The application state, or "state not managed for field `s` on command `<name>`".
  [[nodiscard]] Result<AppState*> app() const;
  // The tapped-task holder, or the same "state not managed" text.
  [[nodiscard]] Result<TappedTask*> tapped() const;
  // The other managed state, each failing with the same text when absent.
  [[nodiscard]] Result<const std::filesystem::path*> files() const;
  [[nodiscard]] Result<ImportHolders*> imports() const;
  [[nodiscard]] Result<DesktopActions*> desktop() const;
  // The stop a command's waits and transfers follow: the program's quit (a token that never
  // stops when the services have no thread group).
  std::stop_token stop_token() const;

  // with_store on the application state under this command's label number (or `line`, for a
  // command with more than one store step).
  template <class Op>
  auto with_store(Op&& op) const {
    return with_store_at(store_line_, std::forward<Op>(op));
  }
  template <class Op>
  auto with_store_at(int line, Op&& op) const
      -> decltype(brindo::with_store(std::declval<AppState&>(), line, std::forward<Op>(op))) {
    AppState* state = BRINDO_TRY(app());
    return brindo::with_store(*state, line, std::forward<Op>(op), mark_);
  }

 private:
  std::string_view command_;
  int store_line_;
  const CommandArgs& args_;
  CommandServices& services_;
  StoredMark* mark_;
};

using CommandHandler = std::function<Result<Json>(const CommandContext&)>;

struct CommandDescriptor {
  std::string_view name;  // static storage: the router keeps the view
  CommandRun run = CommandRun::Worker;
  int store_line = 0;  // 0: the command has no store step
  CommandHandler handler;
};

// "Command <name> not found".
std::string command_not_found_text(std::string_view name);

// A call as the bridge delivers it. `reply` is called exactly once: with the JSON result, or
// with the error whose message the page receives as a JSON string. When `mark` is set, it holds
// what the command's store steps wrote by the time `reply` is called.
struct CommandCall {
  std::string name;
  CommandPayload payload;
  std::function<void(Result<Json>)> reply;
  std::shared_ptr<StoredMark> mark = nullptr;
};

// Starts a unit of work on a worker thread (a WorkerPool's spawn: worker_pool.h).
using CommandSpawner = std::function<void(std::function<void()>)>;

class CommandRouter {
 public:
  // Adds one command. A name that is already there keeps its first descriptor and the call
  // answers false (a registrar fault; tests check every registrar).
  bool add(CommandDescriptor descriptor);

  // The descriptor of `name`, or null. Allocates nothing.
  const CommandDescriptor* find(std::string_view name) const;
  // Every registered name, in ascending byte order.
  std::vector<std::string_view> names() const;

  // Runs the named command to its end on this thread: decodes, runs and gives the result.
  // An unknown name fails with command_not_found_text. An exception from the handler fails
  // the command ("command <name> failed: <what>") after poisoning any store lock it held.
  // A failure answers its outermost message alone, without the errors beneath it ("copying
  // <path>", not why); the whole chain goes to standard error as "command <name> failed:
  // <chain>". What its store steps wrote is added to `mark` when that is not null.
  [[nodiscard]] Result<Json> run(CommandServices& services, std::string_view name,
                                 const CommandPayload& payload, StoredMark* mark = nullptr) const;

  // The bridge's entry: answers false for an unknown name (the call is left to the bridge).
  // Otherwise runs an inline command now, replying before it returns, hands a worker command
  // to `spawn`, or starts a blocking one on a thread of `services.threads` (quitting stops it),
  // both replying later; and answers true. A blocking command whose thread cannot be started
  // is answered with that failure at once. The router and `services` must outlive every
  // spawned task and blocking thread.
  bool invoke(CommandServices& services, CommandCall call, const CommandSpawner& spawn) const;

 private:
  // run without the shortening of a failure to its outermost message.
  [[nodiscard]] Result<Json> run_handler(CommandServices& services, std::string_view name,
                                         const CommandPayload& payload, StoredMark* mark) const;

  std::unordered_map<std::string_view, CommandDescriptor> table_;
};

// Where application commands go: the sink replies through the call's `reply`, with
// "Command <name> not found" for a name it does not know.
using CommandSink = std::function<void(CommandCall)>;

// A sink straight into the router; worker commands run through `spawn`. The router and
// `services` must outlive every call.
CommandSink router_sink(const CommandRouter& router, CommandServices& services,
                        CommandSpawner spawn);

}  // namespace brindo
