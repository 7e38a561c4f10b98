#!/usr/bin/env bash
# Rows of shared projects moved out and back, replayed from outside: brindo-cmd devices against a
# loopback sync server with its fault plan, three accounts (Xena with the devices x1 and x2, Bob
# with b1, Carol with c1), and the plain writer brindo-space-records for a member that writes only
# the plain change records (Dora, whose device d1 joins and is then put away) and for a device of
# Xena's of an earlier build. Each case ends by reading every device's database and the space's
# records: the row where its holder put it, on every device, and nothing private in a space.
# Prints one line per check ("ok ..." or "FAIL ...") and "N passed, N failed". CASES (say "5 6")
# runs only the cases named.
#   tools/brindo_cmd/move_word_replay.sh BRINDO_CMD SYNC_SERVER SPACE_RECORDS WORK_DIR
set -uo pipefail
source "$(dirname "$0")/device_session.sh"
source "$(dirname "$0")/replay_session.sh"
ALL_CASES="1 2 3 4 5 6"
begin_replay "$@"

# The task's project and deletion mark, and its step's, on each named device.
expect_task() {
  local what=$1 task=$2 step=$3 project=$4 deleted=$5 name
  shift 5
  for name in "$@"; do
    check "$what: task on $name" "$project|$deleted" \
      "$(sql "$name" "SELECT project_id, deleted FROM tasks WHERE id = '$task'")"
    check "$what: step on $name" "$deleted" \
      "$(sql "$name" "SELECT deleted FROM steps WHERE id = '$step'")"
  done
}

# The newest record of every field of a row in a space, as the space holds it.
row_as_stored() {
  space_dump "$1" | jq -c --arg i "$2" 'select(.change.i == $i and .change.f != "_out") | .change' |
    jq -sc 'group_by(.f) | map(max_by(.h))[]'
}

start_accounts

share Garden x1 b1 c1 d1
garden=$project garden_space=$space garden_key=$space_key
must x1 '{"cmd":"create_project","args":{"title":"Private"}}'
private=$(ok_value "")
d_code=$(sql d1 "SELECT value FROM meta WHERE key = 'sync_code'")
b_code=$(sql b1 "SELECT value FROM meta WHERE key = 'sync_code'")
c_code=$(sql c1 "SELECT value FROM meta WHERE key = 'sync_code'")
x_person=$(jq -r '.ok.members[] | select(.me) | .person' <<<"$(ask x1 '{"cmd":"share_info","args":{"projectId":"'"$garden"'"}}'; echo "$reply")")
d_person=$(jq -r '.ok.members[] | select(.me) | .person' <<<"$(ask d1 '{"cmd":"share_info","args":{"projectId":"'"$garden"'"}}'; echo "$reply")")
converge
switch_off d1

if wanted 1; then
echo "== 1: a member's word pulls no private task into the space"
task_with_step x1 "Fence" "$garden"
t1=$task s1=$step
converge
move x1 "$t1" "$private"
must x1 '{"cmd":"update_task","args":{"id":"'"$t1"'","changes":{"notes":"private notes PIN 1234"}}}'
must x1 '{"cmd":"add_step","args":{"taskId":"'"$t1"'","title":"private step PIN 1234"}}'
converge
expect_task "1 (out)" "$t1" "$s1" "$garden" 1 b1 c1
record 0b0b0b0b task "$t1" project_id "\"$garden\"" | sed 's/^/[/; s/$/]/' |
  "$records" "$BRINDO_SYNC_URL" "$b_code" "$garden_key" 0b0b0b0b push >/dev/null
converge
expect_task "1" "$t1" "$s1" "$private" 0 x1 x2
expect_task "1" "$t1" "$s1" "$garden" 1 b1 c1
check "1: nothing written while private reached the space" 0 \
  "$(space_dump "$garden_key" | grep -c 'PIN 1234')"
fi

if wanted 2; then
echo "== 2: a member of one shared project takes no task out of another"
share Orchard x1 b1 c1
orchard=$project orchard_space=$space
task_with_step x1 "Prune" "$orchard"
t2=$task s2=$step
converge
must b1 '{"cmd":"share_leave","args":{"space":"'"$orchard_space"'"}}'
share Shed c1 b1
shed=$project shed_key=$space_key
converge
record 0b0b0b0b task "$t2" project_id "\"$shed\"" | sed 's/^/[/; s/$/]/' |
  "$records" "$BRINDO_SYNC_URL" "$b_code" "$shed_key" 0b0b0b0b push >/dev/null
converge
expect_task "2" "$t2" "$s2" "$orchard" 0 x1 x2 c1
check "2: the step never reached the other space" 0 \
  "$(space_dump "$shed_key" "$c_code" | grep -c "$s2")"
fi

if wanted 3; then
echo "== 3: a device of an earlier build moves a task out, an updated one moves it back"
task_with_step x1 "Hedge" "$garden"
t3=$task s3=$step
converge
# The earlier build: the move in the account's log, unmarked departures in the space.
record 0e0e0e0e task "$t3" project_id "\"$private\"" | sed 's/^/[/; s/$/]/' |
  "$records" "$BRINDO_SYNC_URL" "$x_code" - 0e0e0e0e push-account >/dev/null
printf '[%s,%s]' "$(record 0e0e0e0e task "$t3" _out "\"$x_person\"")" \
  "$(record 0e0e0e0e step "$s3" _out "\"$x_person\"")" |
  "$records" "$BRINDO_SYNC_URL" "$x_code" "$garden_key" 0e0e0e0e push >/dev/null
converge
expect_task "3 (out)" "$t3" "$s3" "$private" 0 x1 x2
expect_task "3 (out)" "$t3" "$s3" "$garden" 1 b1 c1
move x1 "$t3" "$garden"
converge
expect_task "3" "$t3" "$s3" "$garden" 0 x1 x2 b1 c1
fi

if wanted 4; then
echo "== 4: a member that writes only the plain records moves a task out and back"
task_with_step x1 "Gate" "$garden"
t4=$task s4=$step
converge
printf '[%s,%s]' "$(record 0d0d0d0d task "$t4" _out "\"$d_person\"")" \
  "$(record 0d0d0d0d step "$s4" _out "\"$d_person\"")" |
  "$records" "$BRINDO_SYNC_URL" "$d_code" "$garden_key" 0d0d0d0d push >/dev/null
converge
expect_task "4 (out)" "$t4" "$s4" "$garden" 1 x1 x2 b1 c1
out_before=$(space_dump "$garden_key" | grep -c '"f":"_out"')
# Back: the task whole with its stored clocks, its place under the move's own clock.
{
  row_as_stored "$garden_key" "$t4" | jq -c 'select(.f != "project_id")'
  record 0d0d0d0d task "$t4" project_id "\"$garden\""
  row_as_stored "$garden_key" "$s4"
} | jq -sc . |
  "$records" "$BRINDO_SYNC_URL" "$d_code" "$garden_key" 0d0d0d0d push >/dev/null
converge
expect_task "4" "$t4" "$s4" "$garden" 0 x1 x2 b1 c1
check "4: no member answered the return with a departure" "$out_before" \
  "$(space_dump "$garden_key" | grep -c '"f":"_out"')"
fi

if wanted 5; then
echo "== 5: a return after a failed second pass"
task_with_step x1 "Pond" "$garden"
t5=$task s5=$step
converge
# x1 moves the task out, syncs and is switched off while x2 is off; the members read it.
switch_off x2
move x1 "$t5" "$private"
converge
switch_off x1
# x2 pulls the move; its second pass, which sends the departure, fails.
failed_before=$(failed_pushes)
fault '{"path":"/v1/push","kind":"status","scope":"space","count":1,"status":500}'
restart x2
settle x2
check "5: x2's second pass failed" $((failed_before + 1)) "$(failed_pushes)"
move x2 "$t5" "$garden"
converge
restart x1
converge
expect_task "5" "$t5" "$s5" "$garden" 0 x1 x2 b1 c1
fi

if wanted 6; then
echo "== 6: a return after a lost reply"
task_with_step x1 "Well" "$garden"
t6=$task s6=$step
converge
fault '{"path":"/v1/push","kind":"status","scope":"space","count":1,"status":500,"after_handler":true}'
move x1 "$t6" "$private"
ask x1 '{"cmd":"sync_soon"}'
settle x1
move x1 "$t6" "$garden"
converge
expect_task "6" "$t6" "$s6" "$garden" 0 x1 x2 b1 c1
fi

echo "== every space: nothing of a private project"
for key in "$garden_key" ${shed_key:+"$shed_key"}; do
  check "no record names the private project" 0 "$(space_dump "$key" "$c_code" | grep -c "$private")"
done
echo "$passed passed, $failed failed"
((failed == 0))
