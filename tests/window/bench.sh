#!/usr/bin/env bash
# Figures for the desktop window under Xvfb (not part of the test run):
#   - cold start: from exec of corvane to corvane-teamd logging the window's
#     first GET /api/v1/setup/status (median of RUNS, default 10);
#   - resident memory of corvane plus its WebKit processes once the first
#     screen has loaded.
#   bench.sh CORVANE TEAMD [RUNS]
set -euo pipefail
corvane=$1
teamd=$2
runs=${3:-10}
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
# One cold start; prints milliseconds and, for the first run, the memory.
set -u
log=$2
before=$(grep -c 'GET /api/v1/setup/status' "$log" || true)
start=$(date +%s%N)
"$1" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 3000); do
  now=$(grep -c 'GET /api/v1/setup/status' "$log" || true)
  [[ "$now" -gt "$before" ]] && break
  sleep 0.005
done
end=$(date +%s%N)
echo "start_ms $(( (end - start) / 1000000 ))"
if [[ "${3:-}" == memory ]]; then
  sleep 2
  # corvane and every process it started (WebKit's web and network processes).
  pids=$(pstree -pT "$pid" 2>/dev/null | grep -o '([0-9]*)' | tr -d '()' || echo "$pid")
  total=0
  for p in $pids; do
    kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "rss_kb $total"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INNER
chmod +x "$work/one.sh"

times=()
for i in $(seq 1 "$runs"); do
  mode=""
  [[ $i -eq 1 ]] && mode=memory
  out=$(xvfb-run -a -s "-screen 0 1700x1100x24" "$work/one.sh" "$corvane" "$work/teamd.log" $mode)
  times+=("$(sed -n 's/^start_ms //p' <<<"$out")")
  rss=$(sed -n 's/^rss_kb //p' <<<"$out")
  [[ -n "$rss" ]] && echo "resident memory after the first screen: $((rss / 1024)) MiB (corvane + WebKit processes)"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(sed -n "$(( (runs + 1) / 2 ))p" <<<"$sorted")
echo "cold start to GET /api/v1/setup/status over $runs runs: median ${median} ms (min $(head -1 <<<"$sorted") ms, max $(tail -1 <<<"$sorted") ms)"

# Bound-call round trip inside the real window: GetDatabaseStatus, 2,000
# calls one at a time and 2,000 in waves of 16, timed in the page.
cat >"$work/roundtrip.js" <<'JS'
(async () => {
  const pct = (xs, p) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
  // The page's clock is coarse (about 1 ms), so means over whole runs are
  // printed beside the percentiles.
  const one = [];
  const t0 = performance.now();
  for (let i = 0; i < 2000; i++) {
    const t = performance.now();
    await window.corvane.GetDatabaseStatus();
    one.push(performance.now() - t);
  }
  const oneMean = (performance.now() - t0) / 2000;
  const many = [];
  const t1 = performance.now();
  for (let w = 0; w < 125; w++) {
    await Promise.all(Array.from({ length: 16 }, async () => {
      const t = performance.now();
      await window.corvane.GetDatabaseStatus();
      many.push(performance.now() - t);
    }));
  }
  const wavesMean = (performance.now() - t1) / 125;
  console.log('ROUNDTRIP ' + JSON.stringify({
    oneMean, wavesOf16Mean: wavesMean, oneMedian: pct(one, 0.5), oneP99: pct(one, 0.99), manyMedian: pct(many, 0.5), manyP99: pct(many, 0.99) }));
})();
JS
cat >"$work/rt.sh" <<'INNER'
#!/usr/bin/env bash
set -u
CORVANE_DEVTOOLS=1 CORVANE_DEVTOOLS_SCRIPT="$2" "$1" >"$3" 2>&1 &
pid=$!
for _ in $(seq 1 1200); do
  grep -q ROUNDTRIP "$3" && break
  sleep 0.05
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INNER
chmod +x "$work/rt.sh"
xvfb-run -a -s "-screen 0 1700x1100x24" "$work/rt.sh" "$corvane" "$work/roundtrip.js" "$work/rt.out"
line=$(grep -o 'ROUNDTRIP {.*}' "$work/rt.out" | head -1 || true)
if [[ -n "$line" ]]; then
  echo "bound call GetDatabaseStatus in the window (ms): ${line#ROUNDTRIP }"
else
  echo "bound call round trip: no figure (see the window's console)"
fi
