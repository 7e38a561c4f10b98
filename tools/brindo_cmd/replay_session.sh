# Helpers for the by-hand replays of shared projects (move_word_replay.sh, crossing_replay.sh,
# share_cases_replay.sh): sourced after device_session.sh, not run. A server with its fault plan, devices that can be
# switched off, commands that must succeed, reads of a device's database, and checks that are
# counted in $passed and $failed.
#
#   begin_replay "$@"        checks BRINDO_CMD SYNC_SERVER SPACE_RECORDS WORK_DIR, sets $cmd,
#                            $server, $records and $work, starts the server with its fault plan
#   wanted N                 whether CASES (default: $ALL_CASES) names case N
#   failed_pushes            how many pushes the server has answered with 500 so far
#   offline NAME, online NAME  the device's sync turned off, and back on

passed=0 failed=0
wanted() { [[ " ${CASES:-$ALL_CASES} " == *" $1 "* ]]; }

begin_replay() {
  if [[ $# -ne 4 ]]; then
    echo "usage: $0 BRINDO_CMD SYNC_SERVER SPACE_RECORDS WORK_DIR" >&2
    exit 2
  fi
  cmd=$1 server=$2 records=$3 work=$4
  mkdir -p "$work" || exit 2
  trap stop_all EXIT
  # The server with its fault plan and a log of calls.
  mkfifo "$work/server.port"
  "$server" --db "$work/server.db" --listen 0 --test-faults --log \
    >"$work/server.port" 2>"$work/server.log" &
  SERVER_PID=$!
  local port
  IFS= read -r port <"$work/server.port"
  export BRINDO_SYNC_URL="http://127.0.0.1:$port"
}

db_of() { echo "$work/$1/brindo.db"; }
start() { start_device "$1" "$cmd" "$(db_of "$1")"; }
# Ends a device's process (it is switched off); `restart` brings it back on the same database.
# The devices started after it hold its input open too, so it is ended by a signal.
switch_off() {
  kill "${DEVICE_PID[$1]}"
  wait "${DEVICE_PID[$1]}"
  eval "exec ${DEVICE_IN[$1]}>&- ${DEVICE_OUT[$1]}<&-"
  unset "DEVICE_IN[$1]" "DEVICE_OUT[$1]" "DEVICE_PID[$1]"
  rm -f "$work/$1/$1.in" "$work/$1/$1.out"
}
restart() { start "$1"; }

must() {
  ask "$1" "$2"
  if [[ $(jq -r 'has("ok")' <<<"$reply") != true ]]; then
    echo "$1: $2 gave $reply" >&2
    exit 1
  fi
}
sql() { sqlite3 -readonly "$(db_of "$1")" "$2"; }
fault() { curl -s -X POST -d "$1" "$BRINDO_SYNC_URL/admin/faults" >/dev/null; }
# A device's own report of a failed pass lasts only until its next pass, which may come before a
# script asks: the server's log of calls keeps every answer.
failed_pushes() { grep -c '^POST /v1/push 500$' "$work/server.log"; }

# Every running device syncs until none has anything left: three rounds of a sync on each.
converge() {
  local round name
  for round in 1 2 3; do
    for name in "${!DEVICE_IN[@]}"; do ask "$name" '{"cmd":"sync_soon"}'; done
    for name in "${!DEVICE_IN[@]}"; do settle "$name" || return 1; done
  done
}

check() {
  local what=$1 want=$2 got=$3
  if [[ $got == "$want" ]]; then
    echo "ok   $what"
    ((passed++))
  else
    echo "FAIL $what: want [$want], got [$got]"
    ((failed++))
  fi
}

# Every change record a space holds, one JSON object a line, read with the account code given
# (Xena's when none is).
space_dump() { "$records" "$BRINDO_SYNC_URL" "${2:-$x_code}" "$1" feedfeed pull; }
# The plain change record of a writer of its own, under a clock a millisecond past now.
record() {
  local device=$1 entity=$2 id=$3 field=$4 value=$5
  printf '{"h":"%s-00000-%s","d":"%s","e":"%s","i":"%s","f":"%s","v":%s}' \
    "$(date +%s%3N)" "$device" "$device" "$entity" "$id" "$field" "$value"
}

# The devices x1 and x2 on Xena's account, sets $x_code; b1, c1 and d1 on an account each.
start_accounts() {
  local name
  for name in x1 x2 b1 c1 d1; do start "$name"; done
  must x1 '{"cmd":"sync_enable"}'
  x_code=$(ok_value "")
  settle x1
  must x2 '{"cmd":"sync_enable","args":{"code":"'"$x_code"'"}}'
  for name in b1 c1 d1; do must "$name" '{"cmd":"sync_enable"}'; done
}

# share NAME OWNER MEMBERS...: a project of the owner's shared with each member; sets $project,
# $space and $space_key.
share() {
  local title=$1 owner=$2 member link
  shift 2
  must "$owner" '{"cmd":"create_project","args":{"title":"'"$title"'"}}'
  project=$(ok_value "")
  for member in "$@"; do
    # One invite for each member.
    must "$owner" '{"cmd":"share_project","args":{"projectId":"'"$project"'","name":"'"$owner"'"}}'
    link=$(ok_value "")
    must "$member" '{"cmd":"share_join","args":{"link":"'"$link"'","name":"'"$member"'"}}'
  done
  must "$owner" '{"cmd":"share_info","args":{"projectId":"'"$project"'"}}'
  space=$(ok_value ".space")
  space_key=$(sql "$owner" "SELECT space_key FROM shares WHERE id = '$space'")
}
# A task of the project with one step, made on `device`; sets $task and $step.
task_with_step() {
  must "$1" '{"cmd":"capture","args":{"title":"'"$2"'","placement":{"project_id":"'"$3"'"}}}'
  task=$(ok_value "")
  must "$1" '{"cmd":"add_step","args":{"taskId":"'"$task"'","title":"step of '"$2"'"}}'
  step=$(sql "$1" "SELECT id FROM steps WHERE task_id = '$task'")
}
# The device's sync stays off until `online` turns it back on: what it does meanwhile stays here.
offline() { must "$1" '{"cmd":"sync_disable"}'; }
online() { must "$1" '{"cmd":"sync_turn_back_on"}'; }
move() { must "$1" '{"cmd":"move_task","args":{"id":"'"$2"'","target":{"kind":"project","id":"'"$3"'"}}}'; }
