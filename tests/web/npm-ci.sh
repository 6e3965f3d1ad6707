#!/usr/bin/env bash
# Installs the journeys' npm packages, exactly as package-lock.json pins them, when the
# lock file is newer than what is installed. No browser is downloaded: the journeys
# drive Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")"
# The Node.js of the nodejs package, which scripts/install-deps installs, even when
# another one comes first on the PATH.
export PATH=/usr/bin:$PATH
if ! command -v npm >/dev/null; then
  echo "npm-ci: npm is not installed (scripts/install-deps test installs it)" >&2
  exit 1
fi
if [ ! -e node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
