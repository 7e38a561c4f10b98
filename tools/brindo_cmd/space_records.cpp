// brindo-space-records URL SYNC_CODE SPACE_KEY DEVICE pull|push|push-account: a shared
// project's space as a device that writes the plain change records itself (a peer that knows
// only them, an earlier build), for scenario scripts (developers only).
//   pull: prints every change record of the space, one JSON object per line, each with the
//         seq and device of the blob that carried it ({"seq":..,"device":..,"change":{..}});
//         blobs that are not change batches (files) are passed over.
//   push: reads one JSON array of change records on standard input, seals it under the space
//         key and pushes it as DEVICE of the account of SYNC_CODE; prints "stored", "left" or
//         "stopped".
//   push-account: the same array sealed under the sync code and pushed to the account's own
//         log (SPACE_KEY is not read: give "-"); prints the seq the server gave it.
// SYNC_CODE and SPACE_KEY are sync-code texts (the account's code, the share's `space_key`).
// Exits 0 on success, 1 on any failure (the error on standard error), 2 on bad arguments.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/base64.h"
#include "core/base/json.h"
#include "core/store/remote_change.h"
#include "sync/envelope.h"
#include "sync/sync_client.h"
#include "sync/sync_key.h"

namespace brindo {
namespace {

Status pull_all(SyncClient& client, const std::string& space, const SyncKey& key) {
  std::int64_t after = 0;
  for (;;) {
    const SpacePull page = BRINDO_TRY(pull_space(client, space, after));
    if (page.outcome != SpacePullOutcome::Pulled) return fail("not a member of the space");
    if (page.reply.blobs.empty()) return {};
    for (const PullItem& item : page.reply.blobs) {
      after = std::max(after, item.seq);
      const auto bytes = base64_decode(item.blob);
      if (!bytes) return fail("bad base64 in the space");
      const Bytes payload = BRINDO_TRY(open_envelope(key, *bytes));
      const std::string text(payload.begin(), payload.end());
      if (!text.starts_with("[")) continue;
      for (const RemoteChange& change : BRINDO_TRY(read_remote_changes(text))) {
        Json line = Json::object();
        line["seq"] = item.seq;
        line["device"] = item.device;
        line["change"] = remote_change_to_json(change);
        std::printf("%s\n", json_compact(line).c_str());
      }
    }
  }
}

Status push_stdin(SyncClient& client, const std::string& space, const SyncKey& key) {
  const std::string text(std::istreambuf_iterator<char>(std::cin), {});
  const std::vector<RemoteChange> changes = BRINDO_TRY(read_remote_changes(text));
  const Bytes sealed = BRINDO_TRY(seal_changes(key, changes));
  const SpacePushOutcome outcome = BRINDO_TRY(push_space(client, space, sealed));
  std::printf("%s\n", outcome == SpacePushOutcome::Stored
                          ? "stored"
                          : std::string(share_state_text(outcome)).c_str());
  return {};
}

Status push_account_stdin(SyncClient& client, const SyncKey& secret) {
  const std::string text(std::istreambuf_iterator<char>(std::cin), {});
  const std::vector<RemoteChange> changes = BRINDO_TRY(read_remote_changes(text));
  const Bytes sealed = BRINDO_TRY(seal_changes(secret, changes));
  std::printf("%lld\n", static_cast<long long>(BRINDO_TRY(push_account(client, sealed))));
  return {};
}

Status run(const std::vector<std::string>& args) {
  const SyncKey secret = BRINDO_TRY(parse_sync_code(args[1]));
  if (args[4] == "push-account") {
    SyncClient client = sync_client(args[0], secret, args[3]);
    return push_account_stdin(client, secret);
  }
  const SyncKey key = BRINDO_TRY(parse_sync_code(args[2]));
  SyncClient client = sync_client(args[0], secret, args[3]);
  const std::string space = space_id(key);
  if (args[4] == "pull") return pull_all(client, space, key);
  return push_stdin(client, space, key);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 5 || (args[4] != "pull" && args[4] != "push" && args[4] != "push-account")) {
    std::fprintf(stderr,
                 "usage: brindo-space-records URL SYNC_CODE SPACE_KEY DEVICE "
                 "pull|push|push-account\n");
    return 2;
  }
  if (const brindo::Status done = brindo::run(args); !done) {
    std::fprintf(stderr, "brindo-space-records: %s\n", done.error().full().c_str());
    return 1;
  }
  return 0;
}
