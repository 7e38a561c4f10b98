/*
 * Switches sync on and off for the page and reports its state. Settings live in the store, while
 * the running status lives in the SyncState, which each command looks up through sync_state_for
 * before anything else. Commands that change settings finish their store step first and touch the
 * SyncState afterwards, so a failed write neither wakes nor resets it. Enabling with a typed code
 * also checks the server address and asks the server about the code, both before anything is
 * stored.
 */
#include "commands/online/sync_commands.h"

#include <functional>
#include <optional>
#include <string>

#include "commands/store_access/store_line.h"
#include "core/base/text.h"
#include "core/store/meta_keys.h"
#include "sync/sync_client.h"
#include "sync/sync_link.h"
#include "sync/sync_switch.h"

namespace brindo {

// The state is asked for at each call, not at registration, so commands can be registered before
// it exists; until then they answer this error.
Result<SyncState*> sync_state_for(const SyncCommandParts& parts, const CommandContext& ctx) {
  SyncState* sync = parts.sync();
  if (sync == nullptr) {
    return fail("state not managed for field `s` on command `" + std::string(ctx.command()) + "`");
  }
  return sync;
}

CommandDescriptor sync_worker(std::string_view name, int line, const SyncCommandParts& parts,
                              Result<Json> (*handler)(const SyncCommandParts&,
                                                      const CommandContext&)) {
  // `parts` is copied into the closure, so the descriptor does not depend on the caller's own
  // object. The handler is a plain function pointer and cannot carry state.
  return {name, CommandRun::Worker, line,
          [parts, handler](const CommandContext& ctx) { return handler(parts, ctx); }};
}

namespace {

// What sync_info reads under the store lock.
struct StoredSync {
  std::optional<std::string> code;
  std::optional<std::string> url;
  std::optional<std::string> last;
  std::optional<std::string> qr;
  bool back_on = false;
};

Result<StoredSync> read_stored_sync(Store& store) {
  StoredSync out;
  auto settings = BRINDO_TRY(read_sync_settings(store));
  // A QR image is made when read_sync_settings finds settings. The code and the address are read
  // separately below, so either can be reported without it.
  if (settings) out.qr = BRINDO_TRY(sync_qr_svg(*settings));
  out.code = BRINDO_TRY(meta_get(store, meta_key::kSyncCode));
  out.url = BRINDO_TRY(meta_get(store, meta_key::kSyncUrl));
  out.last = BRINDO_TRY(meta_get(store, meta_key::kSyncLast));
  out.back_on = BRINDO_TRY(read_sync_code_texts(store));
  return out;
}

Result<Json> sync_info(const SyncCommandParts& parts, const CommandContext& ctx) {
  SyncState* sync = BRINDO_TRY(sync_state_for(parts, ctx));
  StoredSync stored = BRINDO_TRY(ctx.with_store(read_stored_sync));
  // The status lock only after the store lock is released: the two are never held together.
  const SyncStatus status = sync->status();
  Json out = Json::object();
  out["enabled"] = stored.code.has_value();
  out["running"] = status.running;
  // The time held in memory wins over the stored one; while the status has none, the stored time
  // is shown.
  out["last"] = optional_json(status.last ? status.last : stored.last);
  out["error"] = optional_json(status.error);
  out["files_full"] = status.files_full;
  out["code"] = optional_json(stored.code);
  out["url"] = optional_json(stored.url);
  out["qr"] = optional_json(stored.qr);
  out["back_on"] = stored.back_on;
  return out;
}

// The code the page typed, trimmed; none when it is absent or blank (a new code is made).
std::optional<std::string> typed_code(const std::optional<std::string>& code) {
  if (!code) return std::nullopt;
  // The trimmed result is a view into the argument, so it is copied. A code of blanks alone
  // becomes empty here and counts as none.
  std::string trimmed(trim_white_space(*code));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Asks the server whether any device syncs with the typed code. Only "no such account" stops
// the command; a server that cannot be asked leaves the check to the next sync run.
Status probe_typed_code(const CommandContext& ctx, const SyncSettings& link) {
  // Just the device id is taken from the store, which is released again before the request goes
  // out.
  const std::string device = BRINDO_TRY(
      ctx.with_store_at(store_line::kSyncEnableCheck,
                        [](Store& store) -> Result<std::string> { return store.device_id; }));
  auto known = check_sync_code(link.url, format_sync_code(link.secret), device,
                               sync_agent(ctx.stop_token()));
  // `known` is an error, true or false. An error skips this test and true passes it, so false
  // alone refuses the code.
  if (known && !*known) return fail(kNoDeviceWithCode);
  return {};
}

// A server that is not this computer must be reached over https: refused here, before the
// probe and before anything is stored, rather than by every sync run afterwards.
Status check_server_address(std::string_view url) {
  if (auto refusal = insecure_server_error(url)) return fail(std::move(*refusal));
  return {};
}

Result<Json> sync_enable(const SyncCommandParts& parts, const CommandContext& ctx) {
  SyncState* sync = BRINDO_TRY(sync_state_for(parts, ctx));
  const std::optional<std::string> code = typed_code(BRINDO_TRY(ctx.args().optional_text("code")));
  if (code) {
    const SyncSettings link = BRINDO_TRY(parse_sync_link(*code));
    BRINDO_TRY(check_server_address(link.url));
    BRINDO_TRY(probe_typed_code(ctx, link));
  } else {
    // The built-in address goes through the same check as a typed one, so a default that is
    // refused also stops here with nothing stored.
    BRINDO_TRY(check_server_address(default_sync_url()));
  }
  std::string in_use = BRINDO_TRY(
      ctx.with_store_at(store_line::kSyncEnableStore, [&code](Store& store) -> Result<std::string> {
        // Without a typed code enable_sync gets nullopt and settles the code itself; the text it
        // returns becomes the answer.
        if (!code) return enable_sync(store, default_sync_url(), std::nullopt);
        // Parsed again because the first `link` ended with its block; the text is unchanged. The
        // address and the code are handed over separately, the code rebuilt from the secret and
        // not passed as typed.
        const SyncSettings link = BRINDO_TRY(parse_sync_link(*code));
        return enable_sync(store, link.url, format_sync_code(link.secret));
      }));
  sync->wake();
  return Json(std::move(in_use));
}

Result<Json> sync_disable(const SyncCommandParts& parts, const CommandContext& ctx) {
  SyncState* sync = BRINDO_TRY(sync_state_for(parts, ctx));
  BRINDO_TRY(ctx.with_store(disable_sync));
  // Comes after the store step, so the status is kept when switching off fails.
  sync->reset();
  return Json(nullptr);
}

Result<Json> sync_turn_back_on(const SyncCommandParts& parts, const CommandContext& ctx) {
  SyncState* sync = BRINDO_TRY(sync_state_for(parts, ctx));
  BRINDO_TRY(ctx.with_store(turn_sync_back_on));
  sync->wake();
  return Json(nullptr);
}

}  // namespace

void register_sync_commands(CommandRouter& router, const SyncCommandParts& parts,
                            const std::function<void()>& restart_listener) {
  router.add(
      {"sync_soon", CommandRun::Inline, 0, [parts](const CommandContext& ctx) -> Result<Json> {
         // Runs inline and without a store step, so it does no more than look up the state and
         // wake it.
         BRINDO_TRY(sync_state_for(parts, ctx))->wake();
         return Json(nullptr);
       }});
  router.add({"sync_resume", CommandRun::Inline, 0,
              [parts, restart_listener](const CommandContext& ctx) -> Result<Json> {
                BRINDO_TRY(sync_state_for(parts, ctx))->wake();
                // Not reached when the sync state is missing, because the line above returns
                // first. The function is copied into the closure and must not be empty, since
                // calling an empty std::function throws.
                restart_listener();
                return Json(nullptr);
              }});
  router.add(sync_worker("sync_info", store_line::kSyncInfo, parts, sync_info));
  // This names the storing step; the earlier read of the device id passes its own line,
  // kSyncEnableCheck.
  router.add(sync_worker("sync_enable", store_line::kSyncEnableStore, parts, sync_enable));
  router.add(sync_worker("sync_disable", store_line::kSyncDisable, parts, sync_disable));
  router.add(
      sync_worker("sync_turn_back_on", store_line::kSyncTurnBackOn, parts, sync_turn_back_on));
}

}  // namespace brindo
