#!/usr/bin/env bash
# Cold start and memory of the client's window beside the bare engine, one
# start of each in turn so that both see the same machine load.
#   window_pair.sh CORVANE BARE_WINDOW TEAMD [RUNS]
# Prints one line per start: "<corvane|bare> start_ms N pss_kb N anon_kb N", where
# start_ms runs from exec to corvane-teamd logging the first
# GET /api/v1/setup/status, and pss_kb is the proportional set size of the
# program and every process it started (WebKit's) two seconds later, and
# anon_kb their anonymous pages (heaps, stacks, relocated data). The
# proportional size also counts a share of the library and font pages, which
# depends on what other programs on the machine map at that moment; the
# anonymous size does not.
set -euo pipefail
corvane=$1
bare=$2
teamd=$3
runs=${4:-5}
work=$(mktemp -d)
teamd_pid=""
cleanup() {
  [[ -n "$teamd_pid" ]] && kill "$teamd_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$teamd" --listen 127.0.0.1:0 --db "$work/teamd.db" >"$work/teamd.out" 2>"$work/teamd.log" &
teamd_pid=$!
url=""
for _ in $(seq 1 100); do
  url=$(sed -n 's/^listening on //p' "$work/teamd.out")
  [[ -n "$url" ]] && break
  sleep 0.1
done
[[ -n "$url" ]] || { echo "corvane-teamd did not start" >&2; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" CORVANE_API_URL="$url"
export WEBKIT_DISABLE_DMABUF_RENDERER=1
mkdir -p "$HOME"

cat >"$work/one.sh" <<'INNER'
#!/usr/bin/env bash
set -u
log=$1
shift
before=$(grep -c 'GET /api/v1/setup/status' "$log" || true)
start=$(date +%s%N)
"$@" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 3000); do
  now=$(grep -c 'GET /api/v1/setup/status' "$log" || true)
  [[ "$now" -gt "$before" ]] && break
  sleep 0.005
done
end=$(date +%s%N)
sleep 2
pids=$(pstree -pT "$pid" 2>/dev/null | grep -o '([0-9]*)' | tr -d '()' || echo "$pid")
total=0
anon=0
for p in $pids; do
  kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
  own=$(awk '/^Pss_Anon:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
  total=$((total + ${kb:-0}))
  anon=$((anon + ${own:-0}))
done
echo "start_ms $(( (end - start) / 1000000 )) pss_kb $total anon_kb $anon"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INNER
chmod +x "$work/one.sh"

for _ in $(seq 1 "$runs"); do
  echo "corvane $(xvfb-run -a -s '-screen 0 1700x1100x24' "$work/one.sh" "$work/teamd.log" "$corvane" | tail -1)"
  echo "bare $(xvfb-run -a -s '-screen 0 1700x1100x24' "$work/one.sh" "$work/teamd.log" "$bare" "$url" | tail -1)"
done
