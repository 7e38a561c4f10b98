# Helpers for brindo-cmd scripts that sync: sourced, not run. A loopback sync server, devices
# (one brindo-cmd each, on a database of its own), requests with their replies, and a stable
# form of the replies: every value that differs from run to run (sync codes, times, the QR
# picture, the server's port, ids) is shown as a name in angle brackets.
#
#   begin_scenario "$@"                checks the script's arguments (BRINDO_CMD SYNC_SERVER
#                                      WORK_DIR), sets $cmd and $work, starts the server
#   start_server WORK_DIR SERVER_EXE   starts brindo-sync-server on a free port; BRINDO_SYNC_URL
#   start_device NAME BRINDO_CMD DB    starts a device; send NAME '{"cmd":...}' then talks to it
#   name_value VALUE NAME              shows VALUE as <NAME> from now on
#   wait_synced NAME                   waits until the device's sync loop has ended a run
#   stop_all                           ends the devices and the server

declare -A DEVICE_IN DEVICE_OUT DEVICE_PID
NAMED_VALUES=()
SERVER_PID=""
reply=""

begin_scenario() {
  if [[ $# -ne 3 ]]; then
    echo "usage: $0 BRINDO_CMD SYNC_SERVER WORK_DIR" >&2
    exit 2
  fi
  cmd=$1
  work=$3
  trap stop_all EXIT
  start_server "$work" "$2"
}

start_server() {
  local dir=$1 exe=$2
  mkfifo "$dir/server.port"
  "$exe" --db "$dir/server.db" --listen 0 >"$dir/server.port" 2>"$dir/server.log" &
  SERVER_PID=$!
  local port
  IFS= read -r port <"$dir/server.port"
  export BRINDO_SYNC_URL="http://127.0.0.1:$port"
  name_value "$port" port
}

start_device() {
  local name=$1 exe=$2 db=$3
  local dir
  dir=$(dirname "$db")
  mkdir -p "$dir"
  mkfifo "$dir/$name.in" "$dir/$name.out"
  "$exe" --db "$db" <"$dir/$name.in" >"$dir/$name.out" 2>"$dir/$name.err" &
  DEVICE_PID[$name]=$!
  local in out
  exec {in}>"$dir/$name.in"
  exec {out}<"$dir/$name.out"
  DEVICE_IN[$name]=$in
  DEVICE_OUT[$name]=$out
}

name_value() {
  [[ -n $1 ]] && NAMED_VALUES+=("$1" "$2")
}

# The reply with every named value and every changing text replaced.
stable() {
  local text=$1 i
  for ((i = 0; i < ${#NAMED_VALUES[@]}; i += 2)); do
    text=${text//"${NAMED_VALUES[i]}"/"<${NAMED_VALUES[i + 1]}>"}
  done
  sed -E -e 's/"qr":"([^"\\]|\\.)*"/"qr":"<qr>"/g' \
    -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z/<time>/g' <<<"$text"
}

# Sends one request without printing it; the raw reply is left in $reply.
ask() {
  printf '%s\n' "$2" >&"${DEVICE_IN[$1]}"
  IFS= read -r reply <&"${DEVICE_OUT[$1]}"
}

# Prints a request and the last reply in their stable form.
show() {
  printf '%s> %s\n%s< %s\n' "$1" "$(stable "$2")" "$1" "$(stable "$reply")"
}

# Sends one request and prints it with its reply.
send() {
  ask "$1" "$2"
  show "$1" "$2"
}

# The "ok" value of the last reply at a jq path, as raw text.
ok_value() {
  jq -r ".ok$1" <<<"$reply"
}

# Polls sync_info until the sync loop has ended a run (a time of the last run, or an error),
# then prints that sync_info. Gives up after 60 s.
wait_synced() {
  local i
  for ((i = 0; i < 300; i++)); do
    ask "$1" '{"cmd":"sync_info"}'
    if [[ $(jq -r '.ok | (.running | not) and (.last != null or .error != null)' <<<"$reply") == true ]]; then
      show "$1" '{"cmd":"sync_info"} (once synced)'
      return 0
    fi
    sleep 0.2
  done
  echo "$1: no sync run ended: $reply" >&2
  return 1
}

# Asks `request` again, with a sync_soon on both devices in between, until the reply passes the
# jq test `filter`; prints the last request and reply. Gives up after 60 s.
send_until() {
  local name=$1 request=$2 filter=$3 i
  for ((i = 0; i < 300; i++)); do
    ask "$name" "$request"
    if [[ $(jq -r "$filter" <<<"$reply") == true ]]; then
      send "$name" "$request"
      return 0
    fi
    local other
    for other in "${!DEVICE_IN[@]}"; do ask "$other" '{"cmd":"sync_soon"}'; done
    sleep 0.2
  done
  echo "$name: no reply passed $filter: $reply" >&2
  return 1
}

# Waits, printing nothing, until the device's sync loop is idle: no run going and none ending
# within the next second (longer than the loop holds a wake before it runs).
settle() {
  local i before
  for ((i = 0; i < 60; i++)); do
    ask "$1" '{"cmd":"sync_info"}'
    before=$reply
    if [[ $(jq -r '.ok.running' <<<"$reply") == false ]]; then
      sleep 1
      ask "$1" '{"cmd":"sync_info"}'
      [[ $reply == "$before" ]] && return 0
    fi
    sleep 0.2
  done
  echo "$1: the sync loop did not settle" >&2
  return 1
}

stop_all() {
  local name
  for name in "${!DEVICE_IN[@]}"; do
    eval "exec ${DEVICE_IN[$name]}>&-"
  done
  for name in "${!DEVICE_PID[@]}"; do
    wait "${DEVICE_PID[$name]}" || echo "$name: brindo-cmd ended with status $?" >&2
  done
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" && wait "$SERVER_PID" || true
}
