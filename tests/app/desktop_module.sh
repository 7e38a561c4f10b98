#!/usr/bin/env bash
# The desktop's libraries stay out of every mode but the window: the executable needs none of
# them, a running MCP server (waiting for its next message) has none mapped, nor the network
# and crypto libraries of sync, updates and the HTTP transport, and a program without its
# desktop module beside it says so instead of starting.
# Usage: desktop_module.sh BRINDO
set -euo pipefail
brindo=$1
desktop_libraries='libgtk|libgdk-3|libwebkit|libjavascriptcore|appindicator|libnotify|keybinder|brindo-desktop'
failed=0
network_libraries='libcurl|libssl|libcrypto|libcpp-httplib|libsodium|libgnutls|brindo-mcp-http'
fail() { echo "FAIL: $*"; failed=1; }

needed=$(readelf -d "$brindo" | grep NEEDED || true)
if grep -Eq "$desktop_libraries|$network_libraries" <<<"$needed"; then
  fail "brindo needs desktop or network libraries:"$'\n'"$needed"
fi
for module in brindo-desktop.so brindo-mcp-http.so; do
  [[ -f "$(dirname "$brindo")/$module" ]] || fail "no $module beside $brindo"
done

work=$(mktemp -d)
coproc server { exec "$brindo" --mcp --db "$work/tasks.db" 2>"$work/stderr"; }
pid=$server_PID
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
echo '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}}' >&"${server[1]}"
reply=''
read -r -t 120 reply <&"${server[0]}" || true
grep -q '"id":1' <<<"$reply" || fail "no reply to initialize: '$reply' $(cat "$work/stderr")"
mapped=$(grep -Eo "[^/ ]*($desktop_libraries|$network_libraries)[^ ]*" "/proc/$pid/maps" | sort -u || true)
[[ -z "$mapped" ]] || fail "the MCP server maps desktop or network libraries:"$'\n'"$mapped"
exec {server[1]}>&-
wait "$pid" || fail "the MCP server did not end cleanly at the end of its input"

# Without the module the window cannot start; the program names the file it looked for.
cp "$brindo" "$work/brindo"
status=0
DISPLAY=:0 "$work/brindo" >"$work/out" 2>&1 || status=$?
[[ $status == 1 ]] || fail "without the module: status $status, not 1"
grep -q "the desktop module $work/brindo-desktop.so is missing" "$work/out" ||
  fail "without the module: $(cat "$work/out")"

[[ $failed == 0 ]] && echo "ok"
exit $failed
