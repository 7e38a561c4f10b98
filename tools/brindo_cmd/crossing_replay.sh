#!/usr/bin/env bash
# Edits that cross a move of their task, and a deleted step across a move out and back, replayed
# from outside: brindo-cmd devices against a loopback sync server with its fault plan. Xena (the
# devices x1 and x2) owns Garden and shares it with Bob (b1), Carol (c1) and Dora, a member that
# knows only the plain change records (her device d1 joins and is put away); Carol owns Shed and
# shares it with Bob. A device "without syncing" has its sync turned off and back on, as a user
# does. Each case runs twice (the second run with a lost reply or a failed pass) and ends by
# comparing the task's place, title, status and steps on every device that holds it, then checks
# what Dora ends with when she folds Garden's records alone (newest clock per field, a departure
# read as a deletion). Prints "ok ..." or "FAIL ..." per check and "N passed, N failed". CASES
# (say "1 3") runs only the cases named, RUNS (default "1 2") only the runs named.
#   tools/brindo_cmd/crossing_replay.sh BRINDO_CMD SYNC_SERVER SPACE_RECORDS WORK_DIR
set -uo pipefail
source "$(dirname "$0")/device_session.sh"
source "$(dirname "$0")/replay_session.sh"
ALL_CASES="1 2 3 4"
begin_replay "$@"

# A task as one line: project|deleted|title|status, then each step as title:done:deleted, in
# the order of their titles and ids, which every device shares.
task_line() {
  local name=$1 task=$2
  printf '%s %s' \
    "$(sql "$name" "SELECT project_id || '|' || deleted || '|' || title || '|' || status
                    FROM tasks WHERE id = '$task'")" \
    "$(sql "$name" "SELECT group_concat(line, ',') FROM (SELECT title || ':' || done || ':' ||
                    deleted AS line FROM steps WHERE task_id = '$task' ORDER BY title, id)")"
}
# The task as `want` on each named device.
expect_line() {
  local what=$1 task=$2 want=$3 name
  shift 3
  for name in "$@"; do check "$what: $name" "$want" "$(task_line "$name" "$task")"; done
}
expect_gone() {
  local what=$1 task=$2 name
  shift 2
  for name in "$@"; do
    check "$what: not live on $name" "" "$(sql "$name" "SELECT id FROM tasks WHERE id = '$task'
                                                        AND deleted = 0")"
  done
}

# What a member that knows only the plain records holds of a task after folding the space's
# records: per row and field the value of the newest clock, a departure counting as deleted = 1;
# printed in task_line's form.
plain_line() {
  local key=$1 task=$2
  space_dump "$key" | jq -sr --arg t "$task" '
    map(.change | if .f == "_out" then .f = "deleted" | .v = 1 else . end)
    | (map(select(.e == "step" and .f == "task_id" and .v == $t) | .i) | unique) as $steps
    | map(select(.i == $t or (.i | IN($steps[]))))
    | group_by(.i) | map({key: .[0].i, value: (group_by(.f) | map(max_by(.h))
        | map({key: .f, value: .v}) | from_entries)}) | from_entries
    | . as $rows
    | "\($rows[$t].project_id // "")|\($rows[$t].deleted // "")|\($rows[$t].title // "")|\($rows[$t].status // "open") "
      + ([$steps[] | $rows[.] | "\(.title):\(.done // 0):\(.deleted // "")"] | sort | join(","))'
}
# Reports the plain member's fold beside the members' copies, as a check against `want`.
expect_plain() { check "$1: Dora's plain fold of Garden" "$3" "$(plain_line "$garden_key" "$2")"; }

start_accounts
retitle() { must "$1" '{"cmd":"update_task","args":{"id":"'"$2"'","changes":{"title":"'"$3"'"}}}'; }
retitle_step() { must "$1" '{"cmd":"update_step","args":{"id":"'"$2"'","title":"'"$3"'"}}'; }
# back WHAT DEVICE TASK WANT [LATE]: the device moves the task back into Garden (and the device
# LATE, when given, comes back on only then); once every device is quiet, the task reads
# Garden|0|WANT on every device and in Dora's fold.
back() {
  local what=$1 device=$2 task=$3 want="$garden|0|$4" late=${5:-}
  move "$device" "$task" "$garden"
  [[ -n $late ]] && online "$late"
  converge
  expect_line "$what" "$task" "$want" x1 x2 b1 c1
  expect_plain "$what" "$task" "$want"
}

share Garden x1 b1 c1 d1
garden=$project garden_key=$space_key
share Shed c1 b1
shed=$project
must x1 '{"cmd":"create_project","args":{"title":"Private"}}'
private=$(ok_value "")
x_person=$(sql x1 "SELECT value FROM meta WHERE key = 'person'")
converge
switch_off d1

for run in ${RUNS:-1 2}; do

if wanted 1; then
  echo "== 1.$run: an edit crosses a move between shares and back"
  task_with_step x1 "Fence $run" "$garden"
  t=$task
  converge
  offline c1
  retitle x1 "$t" "Fence $run by Xena"
  retitle_step x1 "$step" "step by Xena"
  converge
  move c1 "$t" "$shed"
  expect_line "1.$run Carol moved without Xena's titles" "$t" \
    "$shed|0|Fence $run|open step of Fence $run:0:0" c1
  # The second run loses the reply to Carol's push of the move.
  [[ $run == 2 ]] && fault '{"path":"/v1/push","kind":"status","scope":"space","count":1,"status":500,"after_handler":true}'
  online c1
  converge
  expect_line "1.$run in Shed" "$t" "$shed|0|Fence $run by Xena|open step by Xena:0:0" b1 c1
  expect_gone "1.$run in Shed" "$t" x1 x2
  back "1.$run back" c1 "$t" "Fence $run by Xena|open step by Xena:0:0"

  echo "== 1.$run b: an edit made before its device heard of a move between shares"
  task_with_step x1 "Latch $run" "$garden"
  t=$task
  converge
  offline x1
  move c1 "$t" "$shed"
  converge
  retitle x1 "$t" "Latch $run by Xena"
  retitle_step x1 "$step" "step by Xena"
  expect_line "1.$run b Xena retitled before the move reached x1" "$t" \
    "$garden|0|Latch $run by Xena|open step by Xena:0:0" x1
  online x1
  converge
  back "1.$run b back" c1 "$t" "Latch $run by Xena|open step by Xena:0:0"
fi

if wanted 2; then
  # crossing NAME EDIT WANT [ALONE]: the owner's x1 moves the task out without syncing, Carol
  # makes the edit (a command line run on c1 with $t and $step set), both sync, x1 moves the task
  # back. With ALONE the owner's x2 is off from before the move out until after the move back, so
  # x1 cannot hear of the edit through its own account.
  crossing() {
    local name=$1 edit=$2 want_tail=$3 alone=${4:-}
    echo "== 2.$run: $name crosses a move out and back${alone:+ (x2 off)}"
    task_with_step x1 "Pond $name $run" "$garden"
    t=$task
    converge
    [[ -n $alone ]] && offline x2
    offline x1
    move x1 "$t" "$private"
    eval "$edit"
    converge
    expect_line "2.$run $name the owner moved without the edit" "$t" \
      "$private|0|Pond $name $run|open step of Pond $name $run:0:0" x1
    # The second run fails the owner's first pass after it comes back on.
    local failed_before
    failed_before=$(failed_pushes)
    [[ $run == 2 ]] && fault '{"path":"/v1/push","kind":"status","scope":"space","count":1,"status":500}'
    online x1
    settle x1
    if [[ $run == 2 ]]; then
      check "2.$run $name: the owner's first pass failed" $((failed_before + 1)) "$(failed_pushes)"
    fi
    converge
    back "2.$run $name${alone:+ (x2 off)}" x1 "$t" "$want_tail" ${alone:+x2}
  }
  crossing title 'retitle c1 "$t" "Pond by Carol"' "Pond by Carol|open step of Pond title $run:0:0"
  crossing completion 'must c1 "{\"cmd\":\"complete\",\"args\":{\"id\":\"$t\"}}"' \
    "Pond completion $run|done step of Pond completion $run:0:0"
  crossing step 'must c1 "{\"cmd\":\"add_step\",\"args\":{\"taskId\":\"$t\",\"title\":\"step by Carol\"}}"' \
    "Pond step $run|open step by Carol:0:0,step of Pond step $run:0:0"
  crossing "title alone" 'retitle c1 "$t" "Pond by Carol"' \
    "Pond by Carol|open step of Pond title alone $run:0:0" alone
  crossing "completion alone" 'must c1 "{\"cmd\":\"complete\",\"args\":{\"id\":\"$t\"}}"' \
    "Pond completion alone $run|done step of Pond completion alone $run:0:0" alone
fi

if wanted 3; then
  echo "== 3.$run: a step Bob deleted stays deleted across a move out and back"
  task_with_step x1 "Hedge $run" "$garden"
  t=$task
  must x1 '{"cmd":"add_step","args":{"taskId":"'"$t"'","title":"kept step"}}'
  converge
  must b1 '{"cmd":"delete_step","args":{"id":"'"$step"'"}}'
  converge
  move x1 "$t" "$private"
  converge
  # The second run loses the reply to the owner's push of the return.
  [[ $run == 2 ]] && fault '{"path":"/v1/push","kind":"status","scope":"space","count":1,"status":500,"after_handler":true}'
  back "3.$run" x1 "$t" "Hedge $run|open kept step:0:0,step of Hedge $run:0:1"

  echo "== 3.$run b: the deletion crosses the owner's move out"
  task_with_step x1 "Hedge b $run" "$garden"
  t=$task
  converge
  offline x1
  move x1 "$t" "$private"
  must b1 '{"cmd":"delete_step","args":{"id":"'"$step"'"}}'
  converge
  expect_line "3.$run b the owner moved without the deletion" "$t" \
    "$private|0|Hedge b $run|open step of Hedge b $run:0:0" x1
  online x1
  converge
  back "3.$run b" x1 "$t" "Hedge b $run|open step of Hedge b $run:0:1"
fi

if wanted 4; then
  echo "== 4.$run: Carol's title crosses a move out by a device of an earlier build"
  task_with_step x1 "Gate $run" "$garden"
  t=$task s=$step
  converge
  offline c1
  # The earlier build: the move in the account's log, unmarked departures in the space.
  record 0e0e0e0e task "$t" project_id "\"$private\"" | sed 's/^/[/; s/$/]/' |
    "$records" "$BRINDO_SYNC_URL" "$x_code" - 0e0e0e0e push-account >/dev/null
  printf '[%s,%s]' "$(record 0e0e0e0e task "$t" _out "\"$x_person\"")" \
    "$(record 0e0e0e0e step "$s" _out "\"$x_person\"")" |
    "$records" "$BRINDO_SYNC_URL" "$x_code" "$garden_key" 0e0e0e0e push >/dev/null
  retitle c1 "$t" "Gate by Carol"
  expect_line "4.$run Carol retitled before the move reached her" "$t" \
    "$garden|0|Gate by Carol|open step of Gate $run:0:0" c1
  online c1
  converge
  expect_line "4.$run out" "$t" "$private|0|Gate $run|open step of Gate $run:0:0" x1 x2
  back "4.$run" x1 "$t" "Gate by Carol|open step of Gate $run:0:0"
fi

done

echo "$passed passed, $failed failed"
((failed == 0))
