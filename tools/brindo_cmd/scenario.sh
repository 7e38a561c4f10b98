#!/usr/bin/env bash
# A short session through brindo-cmd: capture a task, edit it, complete it, undo the completion
# and read the sidebar. Prints each request and its reply.
#   tools/brindo_cmd/scenario.sh BRINDO_CMD DATABASE
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 BRINDO_CMD DATABASE" >&2
  exit 2
fi

coproc TOOL { "$1" --db "$2"; }

# Sends one request line and prints it with its reply; the reply is left in $reply.
send() {
  printf '%s\n' "$1" >&"${TOOL[1]}"
  IFS= read -r reply <&"${TOOL[0]}"
  printf '> %s\n< %s\n' "$1" "$reply"
}

send '{"cmd":"capture","args":{"title":"Call the dentist"}}'
id=$(sed -n 's/^{"ok":"\([^"]*\)"}$/\1/p' <<<"$reply")
if [[ -z $id ]]; then
  echo "capture gave no id" >&2
  exit 1
fi
send '{"cmd":"update_task","args":{"id":"'"$id"'","changes":{"title":"Call the dentist about Friday","important":true}}}'
send '{"cmd":"complete","args":{"id":"'"$id"'"}}'
send '{"cmd":"undo"}'
send '{"cmd":"view","args":{"view":{"kind":"inbox"}}}'
send '{"cmd":"sidebar"}'

exec {TOOL[1]}>&-
wait "$TOOL_PID"
