#!/usr/bin/env bash
# A shared project between two people through brindo-cmd and a loopback sync server: Alice
# shares a project, Bob peeks at the invite and joins, each is refused what is the other's to
# do, Bob leaves and Alice stops sharing. Prints each request and its reply in their stable
# form.
#   tools/brindo_cmd/share_scenario.sh BRINDO_CMD SYNC_SERVER WORK_DIR
set -euo pipefail
source "$(dirname "$0")/device_session.sh"
begin_scenario "$@"
start_device alice "$cmd" "$work/alice/brindo.db"
start_device bob "$cmd" "$work/bob/brindo.db"

# Asks, names a value of the "ok" reply (a jq path) and prints.
send_naming() {
  ask "$1" "$2"
  name_value "$(ok_value "$3")" "$4"
  show "$1" "$2"
}

send alice '{"cmd":"share_info","args":{"projectId":""}}'
send alice '{"cmd":"share_project","args":{"projectId":"none","name":"Alice"}}'
send_naming alice '{"cmd":"sync_enable"}' "" alice-code
send_naming bob '{"cmd":"sync_enable"}' "" bob-code
wait_synced alice
wait_synced bob

send_naming alice '{"cmd":"create_project","args":{"title":"Garden"}}' "" project
project=$(ok_value "")
send alice '{"cmd":"share_project","args":{"projectId":"'"$project"'","name":" \t "}}'
send_naming alice '{"cmd":"share_project","args":{"projectId":"'"$project"'","name":"  Alice  "}}' "" link
link=$(ok_value "")
# Members are listed by the second each joined, then by their person ids, which differ from run
# to run: Bob joins in a later second than Alice shared, so that he always comes second.
shared_at=$(date +%s)
request='{"cmd":"share_info","args":{"projectId":"'"$project"'"}}'
ask alice "$request"
space=$(ok_value ".space")
name_value "$space" space
name_value "$(ok_value ".members[0].person")" alice-person
show alice "$request"
send alice '{"cmd":"shared_projects"}'

send bob '{"cmd":"share_peek","args":{"link":"no invite here"}}'
send bob '{"cmd":"share_peek","args":{"link":"'"$link"'"}}'
send bob '{"cmd":"share_join","args":{"link":"'"$link"'","name":" "}}'
while (($(date +%s) <= shared_at)); do sleep 0.05; done
send bob '{"cmd":"share_join","args":{"link":"'"$link"'","name":"Bob"}}'
send bob '{"cmd":"share_peek","args":{"link":"'"$link"'"}}'
request='{"cmd":"share_info","args":{"projectId":"'"$project"'"}}'
ask bob "$request"
name_value "$(jq -r '.ok.members[] | select(.me) | .person' <<<"$reply")" bob-person
show bob "$request"
send bob '{"cmd":"shared_projects"}'
send_until alice '{"cmd":"share_info","args":{"projectId":"'"$project"'"}}' '.ok.members | length == 2'

send bob '{"cmd":"share_stop","args":{"space":"'"$space"'"}}'
send alice '{"cmd":"share_leave","args":{"space":"'"$space"'"}}'
send bob '{"cmd":"share_leave","args":{"space":"no-such-space"}}'
send bob '{"cmd":"share_stop","args":{"space":"no-such-space"}}'
send bob '{"cmd":"share_leave","args":{"space":"'"$space"'"}}'
send bob '{"cmd":"share_info","args":{"projectId":"'"$project"'"}}'
send bob '{"cmd":"shared_projects"}'
send_until alice '{"cmd":"share_info","args":{"projectId":"'"$project"'"}}' '.ok.members | length == 1'
send alice '{"cmd":"share_stop","args":{"space":"'"$space"'"}}'
send alice '{"cmd":"share_info","args":{"projectId":"'"$project"'"}}'
send alice '{"cmd":"shared_projects"}'
