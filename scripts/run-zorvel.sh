#!/usr/bin/env bash
# run-zorvel.sh BIN_DIR SCREENSHOT: starts the budget web application from BIN_DIR (unless one
# answers on 127.0.0.1:8470 already) and runs BIN_DIR/zorvel on $DISPLAY. Without a display it
# starts Xvfb, serves that screen to a web browser on loopback (x11vnc, websockify and noVNC)
# and renews SCREENSHOT every five seconds. Everything it started ends with it.
set -euo pipefail
bin=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

pids=()
vnc_pid=
cleanup() {
  # x11vnc's own handler of SIGTERM and SIGINT can hang on a lock it holds: it is ended outright.
  [ -z "$vnc_pid" ] || kill -KILL "$vnc_pid" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Ended before the script returns, so that whatever starts next finds their ports and the
  # display free: after Ctrl-C, websockify could otherwise still answer for a moment.
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
wait_until_answers() {
  for _ in $(seq 100); do answers "$1" && return 0; sleep 0.1; done
  echo "start: nothing answers on 127.0.0.1:$1 ($2)" >&2
  exit 1
}
free_port() {
  local port=$1
  while answers "$port"; do port=$((port + 1)); done
  echo "$port"
}

if ! answers 8470; then
  "$bin/budgetweb" --demo &
  pids+=($!)
  wait_until_answers 8470 "the budget web application"
  echo "start: budget web application on http://127.0.0.1:8470/Brenvo/ (demo household)"
else
  echo "start: a budget web application already answers on 127.0.0.1:8470"
fi

if [ -z "${DISPLAY:-}" ]; then
  number=77
  while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
  display=":$number"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset &
  pids+=($!)
  export DISPLAY="$display"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "start: Xvfb did not come up on $display" >&2
    exit 1
  fi
  echo "start: no display; running Zorvel under Xvfb on $DISPLAY"
  echo "start: a screenshot of the screen goes to $shot every 5 seconds"
  ( while sleep 5; do import -window root "$shot" 2>/dev/null || true; done ) &
  pids+=($!)

  # The screen in a browser: x11vnc serves it on a loopback VNC port, websockify carries that
  # to the browser and serves Debian's noVNC page. A browser's pointer cannot go above the
  # screen's top row, so the wheel there stands in for the push (scripts/vnc-edge-push.sh).
  # x11vnc runs in a session of its own, out of reach of a terminal's Ctrl-C (see cleanup), and
  # without shared memory, so that killing it leaves no segment behind.
  vnc=$(free_port $((5900 + number)))
  setsid x11vnc -display "$DISPLAY" -localhost -rfbport "$vnc" -forever -shared -nopw -quiet -noshm \
    -pipeinput "tee:$here/vnc-edge-push.sh" >/dev/null 2>&1 &
  vnc_pid=$!
  wait_until_answers "$vnc" "x11vnc"
  web=$(free_port 6080)
  websockify --web /usr/share/novnc "127.0.0.1:$web" "127.0.0.1:$vnc" >/dev/null 2>&1 &
  pids+=($!)
  wait_until_answers "$web" "websockify"
  echo "start: open http://127.0.0.1:$web/vnc.html?autoconnect=true in a browser on this machine to use the bar"
  echo "start: there, to bring the hidden bar back, put the pointer on the screen's top row and turn the"
  echo "start: wheel up (each notch pushes 64 px against the edge: 7 notches at sensitivity 50)"
fi
"$bin/zorvel"
