# Sourced by the build scripts: one compiler cache for every clone, so a CI run on a machine
# that built before recompiles only what changed. The build's compiler launcher carries the same
# settings (CMakeLists.txt), so a bare `cmake --build` shares the cache too; these are for the
# scripts' own ccache calls and a first configure.
export ZOR_CACHE="${ZOR_CACHE:-/var/cache/zor-ascendra}"
export CCACHE_DIR="${CCACHE_DIR:-$ZOR_CACHE/ccache}"
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
mkdir -p "$CCACHE_DIR"
