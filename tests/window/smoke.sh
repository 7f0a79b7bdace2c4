#!/usr/bin/env bash
# Starts corvane-teamd on a fresh database and the desktop window under Xvfb
# pointed at it, waits until the service sees the interface's first request
# (GET /api/v1/setup/status), and keeps a screenshot as a test artifact.
#   smoke.sh CORVANE TEAMD ARTIFACT_DIR
set -euo pipefail
corvane=$1
teamd=$2
artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$teamd" --listen 127.0.0.1:0 --db "$work/teamd.db" >"$work/teamd.out" 2>"$work/teamd.log" &
pids+=($!)
url=""
for _ in $(seq 1 100); do
  url=$(sed -n 's/^listening on //p' "$work/teamd.out")
  [[ -n "$url" ]] && break
  sleep 0.1
done
[[ -n "$url" ]] || { echo "window smoke: corvane-teamd did not start"; cat "$work/teamd.log"; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
export CORVANE_API_URL="$url"
# A fresh profile each run; the window shell needs no GPU under Xvfb.
export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1

cat >"$work/inside.sh" <<'INNER'
#!/usr/bin/env bash
set -u
"$1" >"$2/corvane.out" 2>&1 &
pid=$!
seen=""
for _ in $(seq 1 300); do
  if grep -q 'GET /api/v1/setup/status' "$2/teamd.log"; then seen=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
# Give the page a moment to paint before the screenshot.
[[ -n "$seen" ]] && sleep 2
import -window root "$3/window.png" 2>/dev/null || true
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[[ -n "$seen" ]]
INNER
chmod +x "$work/inside.sh"

if xvfb-run -a -s "-screen 0 1700x1100x24" "$work/inside.sh" "$corvane" "$work" "$artifacts"; then
  echo "window smoke: the service received the window's GET /api/v1/setup/status; screenshot: $artifacts/window.png"
  echo "1 passed, 0 failed"
else
  echo "window smoke: the service never saw the window's first request"
  echo "--- corvane"; cat "$work/corvane.out" || true
  echo "--- corvane-teamd"; tail -20 "$work/teamd.log" || true
  exit 1
fi
