#!/usr/bin/env bash
# Signs in, stays signed in across a restart and signs out with the client of
# a bundle built by the release script, inside a private session bus with a
# throw-away keyring. Every process started here is ended by its id.
#
# usage: keyring_test.sh CORVANE TEAMD SEAL TOOLS_DIR TEAM VERSION PUBLISH_SCRIPT
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  work=$(mktemp -d)
  trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  env -u CORVANE_API_URL -u CORVANE_CONFIG_FILE -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
    dbus-run-session -- "$0" --inside "$work" "$@"
  exit $?
fi
shift
work=$1 corvane=$2 teamd=$3 seal=$4 tools=$5 team=$6 version=$7 publish=$8

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; cat "$f" >&2; done; exit 1; }

# The release, as users get it.
minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null
"$publish" --binary "$corvane" --version "$version" --key "$work/release.key" --out "$work/out" \
  --tools "$tools" --seal "$seal" --team "$team" >/dev/null
app="$work/out/Corvane.app/Contents/MacOS"
[[ -x "$app/corvane-keychain" ]] || fail "the bundle holds no corvane-keychain"

# An unlocked keyring (the password on standard input creates it).
od -An -N16 -tx1 /dev/urandom | tr -d ' \n' |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
pids+=($!)
# Ready once the daemon owns the name (asked of the bus, so that asking cannot
# activate a second daemon) and its login collection is the default one.
for _ in $(seq 1 300); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' &&
     dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null | grep -q '/collection/login'; then
    break
  fi
  sleep 0.1
done

# Prints the first line of FILE that matches PATTERN, waiting up to 20 s.
await_line() {
  for _ in $(seq 1 200); do
    if line=$(grep -m1 -E "$2" "$1" 2>/dev/null); then echo "$line"; return 0; fi
    sleep 0.1
  done
  return 1
}

"$teamd" --listen 127.0.0.1:0 --db "$work/team.db" >"$work/teamd.log" 2>&1 &
pids+=($!)
api=$(await_line "$work/teamd.log" '^listening on ' | sed 's/^listening on //') || fail "no team service"

client_pid=""
url=""
start_client() {
  : >"$work/client.log"
  CORVANE_API_URL=$api "$app/Corvane" --serve 127.0.0.1:0 >"$work/client.log" 2>&1 &
  client_pid=$!
  pids+=("$client_pid")
  url=$(await_line "$work/client.log" '^CORVANE_SERVE_URL=http://127\.0\.0\.1:[0-9]+/\?token=') ||
    fail "the client printed no address"
  url=${url#CORVANE_SERVE_URL=}
}
stop_client() {
  kill -TERM "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
}
# call OPERATION [JSON]: prints the bridge's answer.
call() {
  local base=${url%%/\?token=*} token=${url##*token=}
  curl -sS --noproxy '*' -X POST -H "X-Corvane-Token: $token" -H "Origin: $base" \
    --data-binary "${2:-}" "$base/bridge/$1"
}
expect() {  # expect WHAT ANSWER SUBSTRING
  [[ "$2" == *"$3"* ]] || fail "$1: $2"
}

start_client
expect "bootstrap, staying signed in" \
  "$(call BootstrapIdentity '{"workspaceName":"测试团队","displayName":"管理员","username":"admin","password":"Str0ng-Passw0rd!","remember":true}')" \
  '"ok":true'
stop_client

start_client
expect "state after a restart" "$(call GetAuthState)" '"authenticated":true'
expect "sign-out" "$(call LogoutIdentity)" '"ok":true'
stop_client

start_client
expect "state after signing out" "$(call GetAuthState)" '"authenticated":false'
expect "sign-in without staying signed in" \
  "$(call LoginIdentity '{"username":"admin","password":"Str0ng-Passw0rd!","remember":false}')" \
  '"ok":true'
stop_client

start_client
expect "state after a sign-in not kept" "$(call GetAuthState)" '"authenticated":false'
stop_client
echo "bundle keyring test passed"
