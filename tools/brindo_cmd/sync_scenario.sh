#!/usr/bin/env bash
# Sync between two devices of one account through brindo-cmd and a loopback sync server:
# turning sync on with a new code and with a typed one, the typed codes the server or the
# reader refuses, a task reaching the other device through the sync loop, and turning sync
# off and back on. Prints each request and its reply in their stable form.
#   tools/brindo_cmd/sync_scenario.sh BRINDO_CMD SYNC_SERVER WORK_DIR
set -euo pipefail
source "$(dirname "$0")/device_session.sh"
begin_scenario "$@"
start_device laptop "$cmd" "$work/laptop/brindo.db"
start_device desk "$cmd" "$work/desk/brindo.db"

send laptop '{"cmd":"sync_info"}'
request='{"cmd":"sync_enable","args":{"code":"  "}}'
ask laptop "$request"
code=$(ok_value "")
name_value "$code" code
show laptop "$request"
wait_synced laptop

# The same code typed on the other device: lower case, without dashes, with blanks around it.
typed=$(tr 'A-Z' 'a-z' <<<"${code//-/}")
name_value "$typed" code-typed-in-lower-case
send desk '{"cmd":"sync_enable","args":{"code":"not a code"}}'
send desk '{"cmd":"sync_enable","args":{"code":"brindo://sync?url=http://127.0.0.1:1"}}'
send desk '{"cmd":"sync_enable","args":{"code":"AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA"}}'
send desk '{"cmd":"sync_info"}'
send desk '{"cmd":"sync_enable","args":{"code":" '"$typed"' "}}'
wait_synced desk

request='{"cmd":"capture","args":{"title":"Water the plants"}}'
ask laptop "$request"
name_value "$(ok_value "")" task
show laptop "$request"
send laptop '{"cmd":"sync_soon"}'
send_until desk '{"cmd":"view","args":{"view":{"kind":"inbox"}}}' '.ok | length == 1'

settle laptop
send laptop '{"cmd":"sync_disable"}'
send laptop '{"cmd":"sync_info"}'
send laptop '{"cmd":"sync_disable"}'
send laptop '{"cmd":"sync_soon"}'
send laptop '{"cmd":"sync_turn_back_on"}'
send laptop '{"cmd":"sync_turn_back_on"}'
wait_synced laptop
