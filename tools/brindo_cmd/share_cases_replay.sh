#!/usr/bin/env bash
# Three accounts and three shared projects, replayed from outside: brindo-cmd devices against a
# loopback sync server. Xena (the devices x1 and x3) owns Plans and shares it with Yann (y1) and
# Zoe (z1); Yann owns Yard and shares it with Zoe; Zoe owns Zoo and shares it with Xena. A
# device "without syncing" has its sync turned off and back on, as a user does.
#   1  Zoe moves a task from Plans to Yard; x3 reads that while x1, off, moves the task to
#      Xena's own project, later: Xena keeps it there, Yann and Zoe hold it nowhere.
#   2  Xena leaves Zoo; Zoe moves Zoo's task into Plans; Xena syncs and joins Zoo again: every
#      member holds the task in Plans.
#   3  Yann (off) moves a task of Plans to his own project; Zoe, a second later, into Yard (and
#      the same with x1 and Zoo): the mover keeps it in his own project, and every other member
#      of the share it went to holds it nowhere; whoever comes back on first. But when x3 reads
#      Zoe's move into Zoo before x1 comes back, Xena's account takes that newer move, and Xena
#      and Zoe hold the task in Zoo.
# Every case ends checking, on every device, the task's place and that no device holds it
# deleted by a person (a task that left for a place a device cannot see keeps its person's
# "deleted" aside). Prints "ok ..." or "FAIL ..." per check and "N passed, N failed". CASES
# (say "1 3") runs only the cases named, RUNS (default 2) how many times each runs.
#   tools/brindo_cmd/share_cases_replay.sh BRINDO_CMD SYNC_SERVER SPACE_RECORDS WORK_DIR
set -uo pipefail
source "$(dirname "$0")/device_session.sh"
source "$(dirname "$0")/replay_session.sh"
ALL_CASES="1 2 3"
begin_replay "$@"

task_in() {
  must "$1" '{"cmd":"capture","args":{"title":"'"$2"'","placement":{"project_id":"'"$3"'"}}}'
  task=$(ok_value "")
}
project_of() {
  must "$1" '{"cmd":"create_project","args":{"title":"'"$2"'"}}'
  project=$(ok_value "")
}
invite() {
  must "$1" '{"cmd":"share_project","args":{"projectId":"'"$2"'","name":"'"$1"'"}}'
  link=$(ok_value "")
}

# Where a device holds the task: "project|deleted|person's deleted|title", the project shown
# by its name.
task_line() {
  sql "$1" "SELECT CASE project_id WHEN '$plans' THEN 'Plans' WHEN '$yard' THEN 'Yard'
                    WHEN '$zoo' THEN 'Zoo' WHEN '$x_own' THEN 'X own' WHEN '$y_own' THEN 'Y own'
                    ELSE coalesce(project_id, 'none') END || '|' || deleted || '|' ||
                  coalesce((SELECT kept_deleted FROM row_places WHERE entity = 'task'
                            AND entity_id = '$2'), deleted) || '|' || title
           FROM tasks WHERE id = '$2'"
}
# expect WHAT TASK TITLE DEVICE=PLACE...: live in PLACE on each device named; a device given
# "gone" holds it in no project it shares, and not deleted by a person.
expect() {
  local what=$1 task=$2 title=$3 pair name place line
  shift 3
  for pair in "$@"; do
    name=${pair%%=*} place=${pair#*=}
    line=$(task_line "$name" "$task")
    if [[ $place == gone ]]; then
      check "$what: $name holds it nowhere it shares" "1|0" "$(cut -d'|' -f2,3 <<<"$line")"
    else
      check "$what: $name" "$place|0|0|$title" "$line"
    fi
  done
}

for name in x1 x3 y1 z1; do start "$name"; done
must x1 '{"cmd":"sync_enable"}'
x_code=$(ok_value "")
settle x1
must x3 '{"cmd":"sync_enable","args":{"code":"'"$x_code"'"}}'
must y1 '{"cmd":"sync_enable"}'
must z1 '{"cmd":"sync_enable"}'
share Plans x1 y1 z1
plans=$project
share Yard y1 z1
yard=$project
share Zoo z1 x1
zoo=$project zoo_space=$space
project_of x1 "X own"
x_own=$project
project_of y1 "Y own"
y_own=$project
converge

for run in $(seq 1 "${RUNS:-2}"); do

if wanted 1; then
  echo "== 1.$run: a move to an own project after a member's move to a share the owner is not in"
  task_in x1 "Paint $run" "$plans"
  t=$task
  converge
  offline x1
  move z1 "$t" "$yard"
  converge
  expect "1.$run before x1 comes back" "$t" "Paint $run" x3=gone y1=Yard z1=Yard x1=Plans
  move x1 "$t" "$x_own"
  online x1
  converge
  expect "1.$run" "$t" "Paint $run" x1="X own" x3="X own" y1=gone z1=gone
fi

if wanted 2; then
  echo "== 2.$run: a member who left a share and joins again"
  task_in z1 "Feed $run" "$zoo"
  t=$task
  converge
  must x1 '{"cmd":"share_leave","args":{"space":"'"$zoo_space"'"}}'
  converge
  move z1 "$t" "$plans"
  converge
  invite z1 "$zoo"
  must x1 '{"cmd":"share_join","args":{"link":"'"$link"'","name":"x1"}}'
  converge
  expect "2.$run" "$t" "Feed $run" x1=Plans x3=Plans y1=Plans z1=Plans
fi

if wanted 3; then
  # two_moves NAME MOVER OWN TARGET FIRST DEVICE=PLACE...: MOVER (off) moves the task to OWN,
  # Zoe a second later into TARGET; FIRST (the mover or z1) comes back on first, and x3, which
  # stays on, reads what it sent before the other comes back; then the task stands as given.
  two_moves() {
    local name=$1 mover=$2 own=$3 target=$4 first=$5 rest
    shift 5
    echo "== 3.$run: $name"
    task_in x1 "Move $name $run" "$plans"
    t=$task
    converge
    offline "$mover"
    offline z1
    move "$mover" "$t" "$own"
    sleep 1.1
    move z1 "$t" "$target"
    online "$first"
    settle "$first"
    ask x3 '{"cmd":"sync_soon"}'
    settle x3
    [[ $first == z1 ]] && rest=$mover || rest=z1
    online "$rest"
    converge
    expect "3.$run $name" "$t" "Move $name $run" "$@"
  }
  two_moves "Yann to his own, Zoe into Yard, Yann first" y1 "$y_own" "$yard" y1 \
    y1="Y own" x1=gone x3=gone z1=gone
  two_moves "Yann to his own, Zoe into Yard, Zoe first" y1 "$y_own" "$yard" z1 \
    y1="Y own" x1=gone x3=gone z1=gone
  two_moves "x1 to Xena's own, Zoe into Zoo, x1 first" x1 "$x_own" "$zoo" x1 \
    x1="X own" x3="X own" y1=gone z1=gone
  # x3 takes Zoe's move into Zoo, newer than x1's: Xena's account settles on it.
  two_moves "x1 to Xena's own, Zoe into Zoo, Zoe first" x1 "$x_own" "$zoo" z1 \
    x1=Zoo x3=Zoo y1=gone z1=Zoo
fi

done

echo "$passed passed, $failed failed"
((failed == 0))
