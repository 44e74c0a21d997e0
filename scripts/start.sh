#!/usr/bin/env bash
# Installs what is missing, builds, then runs Zorvel with the bundled budget web application
# (scripts/run-zorvel.sh): on $DISPLAY, or without one on an Xvfb screen served to a browser.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec "$top/scripts/run-zorvel.sh" "$top/build/bin" "$top/build/zorvel-screen.png"
