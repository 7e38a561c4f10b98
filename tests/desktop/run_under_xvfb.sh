#!/usr/bin/env bash
# run_under_xvfb.sh [--portal] [--wm] [--tray] COMMAND...: runs a desktop test on a display and
# a D-Bus session of its own: Xvfb (picking a free display), dbus-run-session with
# python3-dbusmock as the notification server (with actions) and, with --portal, a mock of the
# desktop portal's GlobalShortcuts interface. With --wm a real window manager (openbox) runs on
# the display, as on a person's desktop (title bars, focus, stacking); with --tray a tray host's
# StatusNotifierWatcher (sni_watcher.py) is on the bus. The test sees BRINDO_TEST_WM and
# BRINDO_TEST_TRAY (1 or 0). HOME and XDG_* point into a scratch folder that is removed after,
# once every process started for the run has ended (the web view's processes outlive the test
# by a moment and write their caches there until they end); GSettings keeps its values in
# memory.
# A display that stops answering while the test runs (its server gone or its socket removed, as
# was once seen on a loaded machine before the program had even started) is not the program's
# fault: the server's log is printed and the whole run is made once more on a new display.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
all_args=("$@")
portal=0 wm=0 tray=0
while :; do
  case "${1:-}" in
    --portal) portal=1 ;;
    --wm) wm=1 ;;
    --tray) tray=1 ;;
    *) break ;;
  esac
  shift
done

scratch="$(mktemp -d /tmp/brindo-desktop-test.XXXXXX)"
xpid=""
# The processes whose environment names the scratch folder: those started for this run, which
# inherit HOME and XDG_* (this script's own environment was set before the folder existed).
scratch_users() {
  local proc
  for proc in /proc/[0-9]*; do
    grep -qsF -- "$scratch" "$proc/environ" && echo "${proc#/proc/}"
  done
  return 0
}
cleanup() {
  if [ -n "${wmpid:-}" ]; then kill "$wmpid" 2>/dev/null || true; wait "$wmpid" 2>/dev/null || true; fi
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; fi
  local users=""
  for _ in $(seq 600); do
    users=$(scratch_users)
    [ -z "$users" ] && break
    sleep 0.1
  done
  if [ -n "$users" ]; then
    echo "still running after 60 s, with $scratch:" >&2
    ps -o pid,args -p "$(paste -sd, <<<"$users")" >&2 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export BRINDO_TEST_WM=$wm BRINDO_TEST_TRAY=$tray
# GTK, fontconfig and WebKit keep process-long allocations that the leak checker would report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Servers started side by side take turns until each answers on its display: a program of one
# run was once seen unable to open the display its server had just named.
exec 4>/tmp/brindo-xvfb-start.lock
flock 4
# Under the window manager the screen holds the 1200x800 main window with its title bar.
screen=1280x800x24
[ "$wm" = 1 ] && screen=1440x900x24
# Each run keeps its display number (a lock of its own, fd 5, that the server inherits) until its
# server has ended. Xvfb with -displayfd keeps no lock file: left to itself it takes the lowest
# number whose socket it can bind, which may be that of a server still ending for another run,
# and that server's end then removed the socket of the new one.
display=""
for n in $(seq 100 299); do
  exec 5>"/tmp/brindo-xvfb-display-$n.lock"
  if flock -n 5; then
    : >"$scratch/display"
    exec 3>"$scratch/display"
    Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$scratch/xvfb.log" 2>&1 4>&- &
    xpid=$!
    exec 3>&-
    for _ in $(seq 100); do
      [ -s "$scratch/display" ] && break
      kill -0 "$xpid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$scratch/display" ]; then display=$n; break; fi
    # Another program's server on this number: the next one.
    kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true
    xpid=""
  fi
  exec 5>&-
done
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$display"
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
  sleep 0.1
done
display_answers() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }
if ! display_answers; then
  echo "Xvfb named $DISPLAY but does not answer there:" >&2; cat "$scratch/xvfb.log" >&2; exit 1
fi
exec 4>&-

wmpid=""
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
if [ "$wm" = 1 ]; then
  # Running once it announces itself on the root window. On a heavily loaded machine openbox
  # has been seen to give up on a display that had only just come up: it is started again
  # (three tries, each given up to 30 s) rather than failing the test.
  for try in 1 2 3; do
    openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
    wmpid=$!
    for _ in $(seq 300); do
      wm_running && break
      kill -0 "$wmpid" 2>/dev/null || break
      sleep 0.1
    done
    wm_running && break
    echo "openbox did not start (try $try):" >&2; cat "$scratch/openbox.log" >&2
    kill "$wmpid" 2>/dev/null || true; wait "$wmpid" 2>/dev/null || true
    wmpid=""
  done
  wm_running || exit 1
fi

status=0
BRINDO_TEST_PORTAL=$portal BRINDO_TEST_HERE="$here" dbus-run-session -- bash -c '
  set -euo pipefail
  pids=()
  trap "kill \${pids[*]} 2>/dev/null || true" EXIT
  /usr/bin/python3 -m dbusmock --template notification_daemon \
    -p "{\"capabilities\": \"body actions persistence\"}" >"$XDG_RUNTIME_DIR/notify.log" 2>&1 &
  pids+=($!)
  gdbus wait --session --timeout 10 org.freedesktop.Notifications
  if [ "$BRINDO_TEST_PORTAL" = 1 ]; then
    /usr/bin/python3 -m dbusmock --template "$BRINDO_TEST_HERE/portal_mock.py" \
      >"$XDG_RUNTIME_DIR/portal.log" 2>&1 &
    pids+=($!)
    gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop
  fi
  if [ "$BRINDO_TEST_TRAY" = 1 ]; then
    /usr/bin/python3 -m dbusmock --template "$BRINDO_TEST_HERE/sni_watcher.py" \
      >"$XDG_RUNTIME_DIR/tray.log" 2>&1 &
    pids+=($!)
    gdbus wait --session --timeout 10 org.kde.StatusNotifierWatcher
  fi
  "$@"
' bash "$@" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
if [ "$status" != 0 ] && ! display_answers; then
  server_state=ended
  kill -0 "$xpid" 2>/dev/null && server_state=running
  echo "the display $DISPLAY stopped answering during the test (its Xvfb $server_state); its log:" >&2
  cat "$scratch/xvfb.log" >&2
  ls -la /tmp/.X11-unix >&2 || true
  if [ "${BRINDO_XVFB_AGAIN:-0}" = 0 ]; then
    echo "running the test again on a new display" >&2
    trap - EXIT
    cleanup
    BRINDO_XVFB_AGAIN=1 exec "$0" "${all_args[@]}"
  fi
fi
exit "$status"
