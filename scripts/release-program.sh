#!/usr/bin/env bash
# Builds the players' Windows program (a distribution build, stripped, its debug information
# beside it) from the given inputs, and writes BUILD_DIR/BUILDINFO.txt: what went into it, so
# that anyone can build it again and get the same bytes. scripts/release.sh makes releases with
# it; scripts/verify-release.sh rebuilds a release with the copy of it in the release's commit.
#
#   scripts/release-program.sh BUILD_DIR --dosbox DIR|ARCHIVE --dosbox-source TEXT
#       --digest-table FILE --key-text FILE [options]
#
#   --dosbox DIR|ARCHIVE  the Windows DOSBox Staging release: its folder, or the archive it comes
#                         in (.zip, .tar.xz, .tar.gz), unpacked into BUILD_DIR/dosbox-release
#   --dosbox-source TEXT  which DOSBox Staging release that is and where its source is
#   --digest-table FILE   the accepted 2.22 digests
#   --key-text FILE       the public release key (zor-publish key-text)
#   --version V           the launcher's version (default: the project's)
#   --site HOST, --update-base URL, --game-server HOST:PORT   (default: the build's)
#   --commit SHA          the commit the checkout holds (default: asked of git)
#
# SOURCE_DATE_EPOCH is the one time the program holds (required). ZOR_JOBS: parallel compiles.
# The program is BUILD_DIR/bin/zor-ascendra.exe.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  sed -n '2,21p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
die() {
  echo "release-program: $*" >&2
  exit 1
}

(($# >= 1)) || usage
build_dir="$1"
shift
dosbox="" dosbox_source="" table="" key_text="" version="" site="" update_base="" game_server="" commit=""
while (($#)); do
  [[ $# -ge 2 ]] || usage
  case "$1" in
    --dosbox) dosbox="$2" ;;
    --dosbox-source) dosbox_source="$2" ;;
    --digest-table) table="$2" ;;
    --key-text) key_text="$2" ;;
    --version) version="$2" ;;
    --site) site="$2" ;;
    --update-base) update_base="$2" ;;
    --game-server) game_server="$2" ;;
    --commit) commit="$2" ;;
    *) usage ;;
  esac
  shift 2
done
[[ -n "$dosbox" && -n "$dosbox_source" && -n "$table" && -n "$key_text" ]] || usage
[[ -f "$table" ]] || die "no digest table $table"
[[ -f "$key_text" ]] || die "no key file $key_text"
[[ "${SOURCE_DATE_EPOCH:-}" =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH \"${SOURCE_DATE_EPOCH:-}\" is not a number of seconds"
[[ "$dosbox_source" != *$'\n'* ]] || die "--dosbox-source is more than one line"
mkdir -p "$build_dir"
build_dir="$(realpath "$build_dir")" table="$(realpath "$table")" key_text="$(realpath "$key_text")"
sha256_of() { sha256sum <"$1" | cut -c1-64; }

# An archive is unpacked here, not by hand: the executable bits of its files go into the
# payload, and unpacking tools set them differently.
archive_sha256="none"
if [[ -f "$dosbox" ]]; then
  archive_sha256="$(sha256_of "$dosbox")"
  place="$build_dir/dosbox-release"
  if [[ "$(cat "$place.sha256" 2>/dev/null)" != "$archive_sha256" ]]; then
    rm -rf "$place" "$place.sha256"
    mkdir -p "$place"
    case "$dosbox" in
      *.zip) unzip -q "$dosbox" -d "$place" ;;
      *.tar.xz | *.tar.gz | *.tar.bz2 | *.tar) tar -xf "$dosbox" -C "$place" ;;
      *) die "$dosbox is neither a folder nor a .zip or .tar.xz archive" ;;
    esac || die "cannot unpack $dosbox"
    echo "$archive_sha256" >"$place.sha256"
  fi
  found="$(find "$place" -maxdepth 2 -name dosbox.exe -printf '%h\n' -quit)"
  [[ -n "$found" ]] || die "$dosbox holds no dosbox.exe in its top folder or one below"
  dosbox="$found"
fi
[[ -f "$dosbox/dosbox.exe" ]] || die "$dosbox holds no dosbox.exe"
dosbox="$(realpath "$dosbox")"

# The payload carries every entry of the folder with its name and contents, and whether it is
# executable: the digest covers just that.
folder_sha256() {
  (
    cd "$1"
    find . -mindepth 1 -printf '%y %m %P\0' | LC_ALL=C sort -z |
      while IFS= read -r -d '' entry; do
        local type="${entry%% *}" rest="${entry#* }"
        local mode="${rest%% *}" path="${rest#* }"
        case "$type" in
          d) printf 'folder %s\n' "$path" ;;
          l) printf 'link %s -> %s\n' "$path" "$(readlink "$path")" ;;
          *) printf 'file %s %s %s\n' "$(sha256_of "$path")" "$(((8#$mode & 8#111) ? 1 : 0))" "$path" ;;
        esac
      done
  ) | sha256sum | cut -c1-64
}

if [[ -z "$commit" ]]; then
  commit="$(git -C "$REPO_ROOT" rev-parse HEAD 2>/dev/null)" || commit="unknown (not a git checkout)"
  uncommitted="no"
  [[ -z "$(git -C "$REPO_ROOT" status --porcelain 2>/dev/null)" ]] || uncommitted="yes"
else
  uncommitted="no"
fi

source "$REPO_ROOT/scripts/env.sh"
# Every setting is given on each run, so nothing of an earlier run stays in the folder's cache.
settings=(
  -DZOR_DISTRIBUTION=ON -DZOR_DOSBOX_DIR="$dosbox" -DZOR_DIGEST_TABLE="$table"
  -DZOR_RELEASE_KEY_FILE="$key_text" -DZOR_LAUNCHER_VERSION="$version"
  -DZOR_DOSBOX_SOURCE="$dosbox_source" -DZOR_SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH"
)
for pair in "ZOR_SITE=$site" "ZOR_UPDATE_BASE=$update_base" "ZOR_GAME_SERVER=$game_server"; do
  if [[ -n "${pair#*=}" ]]; then settings+=("-D$pair"); else settings+=("-U${pair%%=*}"); fi
done
cmake -S "$REPO_ROOT" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$REPO_ROOT/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF \
  "${settings[@]}" >"$build_dir/configure.log" ||
  { cat "$build_dir/configure.log" >&2; die "configuring the Windows build failed"; }
cmake --build "$build_dir" --target zor_ascendra -j "${ZOR_JOBS:-2}" >"$build_dir/build.log" ||
  { tail -n 40 "$build_dir/build.log" >&2; die "building the program failed"; }
program="$build_dir/bin/zor-ascendra.exe"
built_version="$(sed -n 's/.*LAUNCHER_VERSION = "\(.*\)";.*/\1/p' "$build_dir/src/core/build_constants.cpp")"
[[ -n "$built_version" ]] || die "no LAUNCHER_VERSION in $build_dir/src/core/build_constants.cpp"

# --- What a rebuild needs --------------------------------------------------------------------
cache_value() { sed -n "/^$1:[A-Z]*=/{s/^[^=]*=//p;q}" "$build_dir/CMakeCache.txt"; }
compiler_of() { sed -n "s/^set(CMAKE_$1_COMPILER \"\(.*\)\")\$/\1/p" "$build_dir"/CMakeFiles/*/CMake"$1"Compiler.cmake; }
cxx="$(compiler_of CXX)"
[[ -x "$cxx" ]] || die "no C++ compiler in $build_dir/CMakeFiles"
# The Debian package of every tool and file the build reads that is not the checkout's.
used_files=(
  "$cxx" "$(compiler_of C)" "$(compiler_of RC)"
  "$(cache_value CMAKE_OBJCOPY)" "$(cache_value CMAKE_STRIP)" "$(cache_value CMAKE_AR)"
  "$("$cxx" -print-prog-name=cc1plus)" "$("$cxx" -print-prog-name=cc1)" "$("$cxx" -print-prog-name=ld)"
  "$("$cxx" -print-prog-name=as)" "$("$cxx" -print-file-name=libstdc++.a)"
  "$("$cxx" -print-file-name=libgcc.a)" "$("$cxx" -print-file-name=libwinpthread.a)"
  "$("$cxx" -print-file-name=crt2.o)" "$("$cxx" -print-file-name=libz.a)"
  "$(command -v nasm)" "$(command -v zip)" "$(command -v cmake)" "$(command -v ninja)"
  "$(command -v c++)" "$(cache_value ZOR_FONT_SANS)" "$(cache_value ZOR_FONT_STRONG)"
  "$(cache_value ZOR_FONT_MONO)"
)
packages=()
for file in "${used_files[@]}"; do
  [[ -n "$file" ]] || continue
  [[ "$file" == /* ]] || file="$(command -v "$file" || echo "$file")"
  owner="$(dpkg-query -S "$(readlink -f "$file")" 2>/dev/null | grep -v '^diversion ' |
           sed -n '1s/^\([^:]*\)\(:[a-z0-9]*\)\{0,1\}: .*/\1/p')" || owner=""
  if [[ -n "$owner" ]]; then packages+=("${owner%%,*}"); else packages+=("none: $(basename "$file")"); fi
done
win_prefix="$(cache_value ZOR_WIN_PREFIX)"
stamps="$(dirname "$(realpath "$win_prefix")")/stamps"
{
  echo "# How the players' program (unsigned, of the SHA-256 below) was built."
  echo "# scripts/verify-release.sh builds it again from this file and compares a program with it."
  echo "format: 1"
  echo "program-sha256: $(sha256_of "$program")"
  echo "commit: $commit"
  echo "uncommitted-changes: $uncommitted"
  echo "source-date-epoch: $SOURCE_DATE_EPOCH"
  echo "version: $built_version"
  echo "site: $site"
  echo "update-base: $update_base"
  echo "game-server: $game_server"
  echo "dosbox-source: $dosbox_source"
  echo "dosbox-archive-sha256: $archive_sha256"
  echo "dosbox-folder-sha256: $(folder_sha256 "$dosbox")"
  echo "digest-table-sha256: $(sha256_of "$table")"
  echo "release-key-sha256: $(sha256_of "$key_text")"
  echo "system: $(. /etc/os-release && echo "$PRETTY_NAME")"
  echo "compiler: $("$cxx" --version | sed -n 1p)"
  echo "binutils: $("$("$cxx" -print-prog-name=ld)" --version | sed -n 1p)"
  printf '%s\n' "${packages[@]}" | LC_ALL=C sort -u | while read -r package; do
    if [[ "$package" == none:* ]]; then
      echo "package: $package (from no Debian package)"
    else
      echo "package: $package $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo "(no version)")"
    fi
  done
  # The Windows libraries, built from Debian's source packages by scripts/win-deps.sh, whose
  # stamps give each one's version and a digest of the recipe it was built with.
  found_stamp=0
  for stamp in "$stamps"/*; do
    [[ -f "$stamp" && "$(basename "$stamp")" != wineprefix-* ]] || continue
    found_stamp=1
    echo "windows-library: $(basename "$stamp" | sed -E 's/^([^-]+(-[^0-9][^-]*)*)-([0-9].*)$/\1 \3/')" \
         "$(head -n1 "$stamp")"
  done
  ((found_stamp)) || echo "windows-library: unknown (no stamps of scripts/win-deps.sh beside the prefix)"
  # The two input files the program carries, as they are: a header giving the size, then the bytes.
  for input in "digest-table $table" "release-key $key_text"; do
    file="${input#* }"
    echo "--- ${input%% *}: $(stat -c %s "$file") bytes ---"
    cat "$file"
    [[ -z "$(tail -c1 "$file")" ]] || echo
  done
} >"$build_dir/BUILDINFO.txt.new"
mv "$build_dir/BUILDINFO.txt.new" "$build_dir/BUILDINFO.txt"
