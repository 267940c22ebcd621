#!/usr/bin/env bash
# Prepares everything the Windows cross build needs: MinGW-w64 and Wine from apt, static
# libraries built from Debian's source packages into one prefix, and a headless Wine prefix.
# Every step is stamped, so a second run only checks and exits.
#
# Env: ZOR_CACHE (default /var/cache/zor-ascendra). Prints the library prefix as its last line.
set -euo pipefail

ZOR_CACHE="${ZOR_CACHE:-/var/cache/zor-ascendra}"
WIN_DIR="$ZOR_CACHE/win64"
PREFIX="$WIN_DIR/prefix"
STAMPS="$WIN_DIR/stamps"
DOWNLOADS="$WIN_DIR/downloads"
WORK="$WIN_DIR/work"
LOGS="$WIN_DIR/logs"
WINE_PREFIX="$ZOR_CACHE/wineprefix"
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLCHAIN="$REPO_ROOT/cmake/toolchains/mingw-w64-x86_64.cmake"
SYSROOT=/usr/x86_64-w64-mingw32
JOBS="$(nproc)"

APT_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev cmake ninja-build)
DEB_SOURCES=/etc/apt/sources.list.d/debian.sources
SRC_ENTRY=/etc/apt/sources.list.d/zor-deb-src.sources
# Build order; each name is a Debian source package with a build_NAME function below.
SOURCE_PACKAGES=(fmtlib nlohmann-json3 mbedtls libzip googletest glfw3 freetype imgui curl)

# fd 4 keeps the original stderr: failure reports must reach it even from inside a block
# whose output goes to a log file.
exec 4>&2
log() { printf 'win-deps: %s\n' "$*"; }
die() { printf 'win-deps: error: %s\n' "$*" >&4; exit 1; }

# Steps run with their output in a log. They are not wrapped in `|| handler` (that would
# switch off errexit inside them), so a failing step exits the script and this trap shows
# the end of its log.
CURRENT_STEP=""
CURRENT_LOG=""
report_failure() {
  local rc=$?
  if [[ $rc -ne 0 && -n $CURRENT_LOG ]]; then
    tail -n 40 "$CURRENT_LOG" >&4
    printf 'win-deps: error: %s failed (full log: %s)\n' "$CURRENT_STEP" "$CURRENT_LOG" >&4
  fi
}
trap report_failure EXIT

run_logged() {  # DESCRIPTION LOG_FILE COMMAND...
  CURRENT_STEP="$1" CURRENT_LOG="$2"
  shift 2
  # fd 9 holds the cache lock; a wineserver left running by a step must not inherit it.
  "$@" >"$CURRENT_LOG" 2>&1 9>&-
  CURRENT_STEP="" CURRENT_LOG=""
}

# ---------------------------------------------------------------------------------------
# apt

# Another apt run (a provisioning step) may hold the locks. DPkg::Lock::Timeout covers the
# dpkg locks only; `apt-get update` fails at once on the lists lock, hence the retry loop.
apt_get() {
  local err rc waited=0
  err="$(mktemp)"
  while :; do
    rc=0
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@" 2>"$err" || rc=$?
    if [[ $rc -ne 0 ]] && grep -qE 'Could not get lock|Unable to lock|Unable to acquire' "$err" \
        && (( waited < 1800 )); then
      if (( waited == 0 )); then log "apt is busy (another install?), waiting for its lock"; fi
      sleep 5; waited=$(( waited + 5 ))
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return "$rc"
  done
}

missing_apt_packages() {
  local p
  for p in "${APT_PACKAGES[@]}"; do
    [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" == "ii "* ]] || printf '%s\n' "$p"
  done
}

# Mirrors every deb stanza of the deb822 list as deb-src; sets SRC_ADDED when it wrote one.
SRC_ADDED=0
add_deb_src_entry() {
  [[ ! -f $SRC_ENTRY ]] || return 0
  [[ -f $DEB_SOURCES ]] || die "$DEB_SOURCES not found; cannot derive a deb-src entry"
  awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; body = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/ || $i ~ /^Architectures:/) continue
        if ($i ~ /^Types:/) { types = $i; continue }
        body = body $i "\n"
      }
      if (types ~ /[ \t]deb([ \t]|$)/ && types !~ /deb-src/)
        printf "%sTypes: deb-src\n%s", (n++ ? "\n" : ""), body
    }' "$DEB_SOURCES" >"$SRC_ENTRY.tmp"
  if [[ ! -s $SRC_ENTRY.tmp ]]; then
    rm -f "$SRC_ENTRY.tmp"
    return 0   # deb-src is already configured there
  fi
  mv "$SRC_ENTRY.tmp" "$SRC_ENTRY"
  SRC_ADDED=1
  log "added $SRC_ENTRY"
}

ensure_apt() {
  local missing
  mapfile -t missing < <(missing_apt_packages)
  if [[ ${#missing[@]} -gt 0 || ! -f $SRC_ENTRY ]]; then
    [[ $EUID -eq 0 ]] || die "run as root: apt packages or the deb-src entry are missing"
  fi
  add_deb_src_entry
  if [[ ${#missing[@]} -eq 0 && $SRC_ADDED -eq 0 ]]; then
    return 0
  fi
  log "apt-get update"
  if ! apt_get update -qq; then
    # Leave no half-configured entry behind, so the next run retries.
    if [[ $SRC_ADDED -eq 1 ]]; then rm -f "$SRC_ENTRY"; fi
    die "apt-get update failed"
  fi
  if [[ ${#missing[@]} -gt 0 ]]; then
    log "installing ${missing[*]}"
    apt_get install -y -q "${missing[@]}"
  fi
}

# Newest version of a source package across all suites (bookworm-security beats bookworm).
source_version() {
  local best="" v
  while read -r v; do
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
  done < <(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p')
  printf '%s' "$best"
}

# ---------------------------------------------------------------------------------------
# Wine

init_wine_prefix() {
  unset DISPLAY WAYLAND_DISPLAY
  export WINEPREFIX="$WINE_PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot --init
  # A crash ends the program at once with Wine's report on its standard error, rather than
  # holding it behind a dialog that nobody on a test display answers.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  # The registry files are written when wineserver exits.
  wineserver -w
}

ensure_wine_prefix() {
  local stamp
  # The number counts changes to how the prefix is made, so an older one is made again.
  stamp="$STAMPS/wineprefix-2-$(dpkg-query -W -f='${Version}' wine64)"
  if [[ -f $stamp && -f $WINE_PREFIX/system.reg && -O $WINE_PREFIX ]]; then
    return 0
  fi
  log "creating Wine prefix $WINE_PREFIX"
  rm -rf "$WINE_PREFIX" "$STAMPS"/wineprefix-*
  run_logged "wineboot" "$LOGS/wineprefix.log" init_wine_prefix
  [[ -f $WINE_PREFIX/system.reg ]] || die "wineboot left no system.reg in $WINE_PREFIX"
  touch "$stamp"
}

# ---------------------------------------------------------------------------------------
# Source builds. Each build_NAME SRC BUILD installs into $PREFIX and leaves the list of
# installed files in BUILD/install_manifest.txt (CMake writes it on install).

# The libraries name their sources by the package's folder alone (curl's __FILE__ is in the
# program's text), so no folder of this machine reaches the program.
cmake_install() {
  local src="$1" build="$2"
  shift 2
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$WORK/=" -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$WORK/=" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_TESTING=OFF \
    "$@"
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build"
}

ZLIB_ARGS=(-DZLIB_LIBRARY="$SYSROOT/lib/libz.a" -DZLIB_INCLUDE_DIR="$SYSROOT/include")

# Header-only use in the project; the install also gives the CMake package.
build_fmtlib() {
  cmake_install "$1" "$2" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_FUZZ=OFF -DFMT_INSTALL=ON
}

build_nlohmann-json3() {
  cmake_install "$1" "$2" -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
}

build_mbedtls() {
  # Fatal warnings would tie the build to one compiler version.
  cmake_install "$1" "$2" \
    -DUSE_STATIC_MBEDTLS_LIBRARY=ON -DUSE_SHARED_MBEDTLS_LIBRARY=OFF \
    -DENABLE_PROGRAMS=OFF -DENABLE_TESTING=OFF -DMBEDTLS_FATAL_WARNINGS=OFF \
    -DLIB_INSTALL_DIR=lib
}

build_libzip() {
  # Upstream's config leaves the zlib dependency commented out, so a static consumer
  # would get an undefined ZLIB::ZLIB target; enable it.
  sed -i -e 's/^#include(CMakeFindDependencyMacro)/include(CMakeFindDependencyMacro)/' \
         -e 's/^#find_dependency(ZLIB::ZLIB)/find_dependency(ZLIB)/' "$1/libzip-config.cmake.in"
  grep -q '^find_dependency(ZLIB' "$1/libzip-config.cmake.in" \
    || die "libzip-config.cmake.in changed; re-check its zlib dependency"
  # zlib is named explicitly: FindZLIB would otherwise prefer the DLL import library.
  cmake_install "$1" "$2" "${ZLIB_ARGS[@]}" \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
}

build_googletest() {
  cmake_install "$1" "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_build_tests=OFF -Dgtest_build_samples=OFF -Dgmock_build_tests=OFF
}

build_glfw3() {
  cmake_install "$1" "$2" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF \
    -DGLFW_BUILD_DOCS=OFF -DGLFW_INSTALL=ON
}

# The rasteriser of the window's fonts: no PNG glyphs, no shaping. Its gzip reader takes the
# program's zlib; without one it builds a copy of its own whose names clash with it.
build_freetype() {
  cmake_install "$1" "$2" "${ZLIB_ARGS[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# Dear ImGui ships no build system of its own; the project compiles these sources itself.
build_imgui() {
  local src="$1" build="$2" dest="$PREFIX/share/imgui-src" f
  mkdir -p "$dest/backends" "$dest/misc/freetype" "$build"
  : >"$build/install_manifest.txt"
  for f in "$src"/imgui*.cpp "$src"/imgui*.h "$src"/imstb*.h "$src"/imconfig.h "$src"/LICENSE.txt \
           "$src"/backends/imgui_impl_glfw.{cpp,h} "$src"/backends/imgui_impl_opengl3.{cpp,h} \
           "$src"/backends/imgui_impl_opengl3_loader.h "$src"/misc/freetype/imgui_freetype.{cpp,h}; do
    [[ -f $f ]] || die "imgui source lacks ${f#"$src"/}"
    local rel="${f#"$src"/}"
    install -D -m 644 "$f" "$dest/$rel"
    printf '%s\n' "$dest/$rel" >>"$build/install_manifest.txt"
  done
}

build_curl() {
  # Schannel only: certificates come from the Windows store, so no bundle path is baked in.
  cmake_install "$1" "$2" "${ZLIB_ARGS[@]}" \
    -DBUILD_CURL_EXE=OFF -DENABLE_MANUAL=OFF -DCURL_ZLIB=ON \
    -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_MBEDTLS=OFF \
    -DCURL_USE_BEARSSL=OFF -DCURL_USE_NSS=OFF -DCURL_USE_WOLFSSL=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_NGTCP2=OFF -DUSE_QUICHE=OFF -DUSE_MSH3=OFF -DENABLE_ARES=OFF \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNIX_SOCKETS=OFF
  grep -q 'INTERFACE_COMPILE_DEFINITIONS "CURL_STATICLIB"' "$PREFIX/lib/cmake/CURL/CURLTargets.cmake" \
    || die "installed CURLTargets.cmake does not carry CURL_STATICLIB"
}

# The stamp records a hash of the package's recipe and the files it installed: a changed
# recipe rebuilds, and a prefix that lost files is repaired.
recipe_hash() {
  { declare -f "build_$1" cmake_install; declare -p ZLIB_ARGS; } | sha256sum | cut -c1-16
}

stamp_ok() {
  local stamp="$1" hash="$2" f
  [[ -f $stamp ]] || return 1
  [[ "$(head -n 1 "$stamp")" == "recipe $hash" ]] || return 1
  while IFS= read -r f; do
    [[ -e $f ]] || return 1
  done < <(tail -n +2 "$stamp")
}

# Removes what an earlier version of the package installed, so stale headers cannot linger.
uninstall_old() {
  local name="$1" old f
  for old in "$STAMPS/$name"-[0-9]*; do
    [[ -f $old ]] || continue
    while IFS= read -r f; do
      if [[ $f == "$PREFIX"/* ]]; then rm -f "$f"; fi
    done < <(tail -n +2 "$old")
    rm -f "$old"
  done
}

fetch_and_build() {
  local name="$1" version="$2" dl="$3" src="$4" build="$5"
  local dsc="$dl/${name}_${version#*:}.dsc"
  if [[ ! -f $dsc ]]; then
    rm -rf "$dl"
    mkdir -p "$dl"
    # Sandbox user root: the _apt user cannot write into a root-owned cache.
    (cd "$dl" && apt-get source -q --download-only -o APT::Sandbox::User=root "$name=$version")
  fi
  rm -rf "${WORK:?}/${name:?}"
  mkdir -p "$WORK/$name"
  dpkg-source -x "$dsc" "$src"
  uninstall_old "$name"
  "build_$name" "$src" "$build"
}

ensure_source_package() {
  local name="$1" version hash stamp src build dl log_file
  version="$(source_version "$name")"
  if [[ -z $version ]]; then
    # The source index may be missing (cleaned lists); refresh once.
    apt_get update -qq || die "apt-get update failed"
    version="$(source_version "$name")"
    [[ -n $version ]] || die "no source package '$name' known to apt"
  fi
  hash="$(recipe_hash "$name")"
  stamp="$STAMPS/$name-$version"
  if stamp_ok "$stamp" "$hash"; then return 0; fi

  log "building $name $version"
  local started=$SECONDS
  dl="$DOWNLOADS/$name"
  src="$WORK/$name/src"
  build="$WORK/$name/build"
  log_file="$LOGS/$name.log"
  run_logged "building $name $version" "$log_file" \
    fetch_and_build "$name" "$version" "$dl" "$src" "$build"
  { printf 'recipe %s\n' "$hash"; sort -u "$build/install_manifest.txt"; } >"$stamp"
  rm -rf "${WORK:?}/${name:?}"
  log "built $name $version in $(( SECONDS - started )) s"
}

# The program's notices quote each library's Debian copyright file: the one of the source
# package it was built from, kept as PREFIX/share/doc/NAME/copyright, with the version built
# beside it in PREFIX/share/doc/NAME/version. Apart from the builds, so a prefix built before
# this step gains the files without building anything again.
ensure_copyright_file() {
  local name="$1" version dl debian doc="$PREFIX/share/doc/$1" dest="$PREFIX/share/doc/$1/copyright"
  version="$(source_version "$name")"
  dl="$DOWNLOADS/$name"
  debian="$dl/${name}_${version#*:}.debian.tar.xz"
  if [[ -s $dest && $dest -nt $debian && "$(cat "$doc/version" 2>/dev/null)" == "$version" ]]; then
    return 0
  fi
  if [[ ! -f $debian ]]; then
    rm -rf "$dl"
    mkdir -p "$dl"
    (cd "$dl" && apt-get source -q --download-only -o APT::Sandbox::User=root "$name=$version") >"$LOGS/$name-copyright.log" 2>&1 ||
      die "downloading the source package $name $version failed (log: $LOGS/$name-copyright.log)"
  fi
  mkdir -p "$doc"
  tar -xJOf "$debian" debian/copyright >"$dest.tmp" || die "$debian holds no debian/copyright"
  printf '%s\n' "$version" >"$doc/version.tmp"
  mv "$dest.tmp" "$dest"
  mv "$doc/version.tmp" "$doc/version"
}

# ---------------------------------------------------------------------------------------

main() {
  ensure_apt
  [[ -f $SYSROOT/lib/libz.a ]] || die "$SYSROOT/lib/libz.a missing (libz-mingw-w64-dev)"
  [[ -f $TOOLCHAIN ]] || die "toolchain file $TOOLCHAIN missing"

  mkdir -p "$PREFIX" "$STAMPS" "$DOWNLOADS" "$WORK" "$LOGS"
  # One run at a time per cache: concurrent runs would build into the same prefix.
  exec 9>"$WIN_DIR/.lock"
  flock 9

  # Before the builds: their configure-time run checks execute through Wine.
  ensure_wine_prefix

  export ZOR_WIN_PREFIX="$PREFIX" ZOR_CACHE
  # CMake would fold host flags (say, a sanitizer for the Linux build) into the cross build.
  unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
  local name
  for name in "${SOURCE_PACKAGES[@]}"; do
    ensure_source_package "$name"
    ensure_copyright_file "$name"
  done

  log "ready in ${SECONDS} s; prefix:"
  printf '%s\n' "$PREFIX"
}

main "$@"
