#!/usr/bin/env bash
# Installs the journeys' npm packages, exactly as package-lock.json pins them, when the
# lock file is newer than what is installed. No browser is downloaded: the journeys
# drive Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -e node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
