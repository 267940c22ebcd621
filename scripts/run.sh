#!/usr/bin/env bash
# Builds the launcher natively and runs it (arguments are passed on).
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO_ROOT"
bash scripts/setup.sh --linux-only
source scripts/env.sh
cmake --preset linux
cmake --build --preset linux --target zor_ascendra
exec ./build/linux/bin/zor-ascendra "$@"
