#!/usr/bin/env bash
# Builds a published Windows program again from what its release's BUILDINFO.txt names (the
# commit, with that commit's own scripts/release-program.sh) and says whether the program is
# that build: whether its Authenticode digest (the digest of the program without its signature,
# checksum and signature table) is the rebuild's and, for a signed program, the one its signature
# covers. Signing changes the checksum, so a copy with the signature removed is not byte for
# byte the rebuild.
#
#   scripts/verify-release.sh PROGRAM --dosbox DIR|ARCHIVE [options]
#
#   --dosbox DIR|ARCHIVE  the DOSBox Staging release that BUILDINFO.txt names, best the archive
#                         as published (checked against its SHA-256)
#   --buildinfo FILE      the release's build information (default: BUILDINFO.txt beside PROGRAM)
#   --source DIR          build from this checkout instead of the commit's files (for a release
#                         made from changes that were never committed)
#   --work DIR            where the rebuild goes, kept for a later check of the same release
#                         (default: a temporary folder, removed at the end)
#
# The commit must be in the repository this script is in (git fetch it first). ZOR_JOBS:
# parallel compiles; ZOR_WIN_PREFIX: the Windows libraries (scripts/win-deps.sh).
# Exit code 0: the program is the rebuild; 1: it is not; 2: no rebuild (wrong use, an input
# other than the release's).
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  sed -n '2,22p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
say() { echo "verify-release: $*"; }
refuse() {
  echo "verify-release: $*" >&2
  exit 2
}

program="" dosbox="" buildinfo="" source_dir="" work=""
while (($#)); do
  case "$1" in
    --dosbox | --buildinfo | --source | --work)
      [[ $# -ge 2 ]] || usage
      case "$1" in
        --dosbox) dosbox="$2" ;;
        --buildinfo) buildinfo="$2" ;;
        --source) source_dir="$2" ;;
        --work) work="$2" ;;
      esac
      shift 2
      ;;
    -*) usage ;;
    *)
      [[ -z "$program" ]] || usage
      program="$1"
      shift
      ;;
  esac
done
[[ -n "$program" && -n "$dosbox" ]] || usage
[[ -f "$program" ]] || refuse "no program $program"
[[ -e "$dosbox" ]] || refuse "no DOSBox Staging release $dosbox"
program="$(realpath "$program")" dosbox="$(realpath "$dosbox")"
[[ -n "$buildinfo" ]] || buildinfo="$(dirname "$program")/BUILDINFO.txt"
[[ -f "$buildinfo" ]] || refuse "no build information $buildinfo (give --buildinfo FILE)"
for tool in osslsigncode openssl git; do
  command -v "$tool" >/dev/null || refuse "$tool is not installed"
done

# The fields come before the first input file.
header="$(sed '/^--- /,$d' "$buildinfo")"
field() { sed -n "/^$1:/{s/^$1: \{0,1\}//p;q}" <<<"$header"; }
[[ "$(field format)" == 1 ]] || refuse "$buildinfo is not build information of format 1"
commit="$(field commit)"
sha256_of() { sha256sum <"$1" | cut -c1-64; }

if [[ -n "$work" ]]; then
  mkdir -p "$work"
  work="$(realpath "$work")"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

# The Staging release first: a rebuild with another one cannot match.
archive_sha256="$(field dosbox-archive-sha256)"
if [[ -f "$dosbox" && "$archive_sha256" != none ]]; then
  [[ "$(sha256_of "$dosbox")" == "$archive_sha256" ]] ||
    refuse "$dosbox is not the DOSBox Staging release of the program (its SHA-256 is $(sha256_of "$dosbox"), the release's $archive_sha256)"
fi

# The two input files the program carries, cut out of the build information by their sizes.
mkdir -p "$work/inputs"
input() {
  local name="$1" line size offset
  line="$(grep -n -m1 "^--- $name: [0-9]* bytes ---\$" "$buildinfo" | cut -d: -f1)" ||
    refuse "$buildinfo holds no $name"
  size="$(sed -n "${line}s/^--- $name: \([0-9]*\) bytes ---\$/\1/p" "$buildinfo")"
  offset=$(($(head -n "$line" "$buildinfo" | wc -c) + 1))
  dd if="$buildinfo" of="$work/inputs/$name" bs=64K iflag=skip_bytes,count_bytes skip=$((offset - 1)) \
     count="$size" status=none
  [[ "$(sha256_of "$work/inputs/$name")" == "$(field "$name-sha256")" ]] ||
    refuse "the $name in $buildinfo is not the one its SHA-256 names"
}
input digest-table
input release-key

# The files to build from.
if [[ -n "$source_dir" ]]; then
  [[ -f "$source_dir/scripts/release-program.sh" ]] || refuse "$source_dir is no checkout of the project with scripts/release-program.sh"
else
  [[ "$commit" =~ ^[0-9a-f]{40}([0-9a-f]{24})?$ ]] || refuse "$buildinfo names no commit (\"$commit\"): give --source DIR"
  [[ "$(field uncommitted-changes)" == no ]] ||
    refuse "the release was built from changes not in commit $commit: no build of the commit gives it; give --source DIR with those changes"
  git -C "$REPO_ROOT" cat-file -e "$commit^{commit}" 2>/dev/null ||
    refuse "commit $commit is not in the repository at $REPO_ROOT: fetch it first"
fi

# The program: its digest as its bytes are, and the one its signature was made over.
signature_log="$work/signature.log"
osslsigncode verify -in "$program" >"$signature_log" 2>&1 || true
if grep -q "No signature found" "$signature_log"; then
  signed=0
else
  signed=1
  signature_digest="$(sed -n '/^Current message digest/{s/^[^:]*: *\([0-9A-F]*\).*/\1/p;q}' "$signature_log")"
  [[ -n "$signature_digest" ]] || refuse "osslsigncode cannot read $program as a signed Windows program: $(head -n3 "$signature_log" | tr '\n' ' ')"
fi
# The Authenticode digest in the form signing tools hand to a signer (osslsigncode extract-data).
authenticode() {
  rm -f "$2"
  osslsigncode extract-data -h sha256 -in "$1" -out "$2" >"$2.log" 2>&1 ||
    refuse "osslsigncode extract-data $1 failed: $(cat "$2.log")"
  openssl asn1parse -inform DER -in "$2" | sed -n 's/.*OCTET STRING *\[HEX DUMP\]://p' | tail -n1
}
program_digest="$(authenticode "$program" "$work/program.data")"

# The rebuild, kept in the work folder: a second check of the same release reuses it.
request="$(printf '%s\n' "$(sha256_of "$buildinfo")" "$dosbox" "$source_dir")"
rebuilt="$work/build/bin/zor-ascendra.exe"
if [[ "$(cat "$work/request" 2>/dev/null)" == "$request" && -f "$rebuilt" && -f "$work/build/BUILDINFO.txt" ]]; then
  say "the rebuild in $work is of this release already"
else
  rm -f "$work/request"
  if [[ -n "$source_dir" ]]; then
    source_root="$(realpath "$source_dir")"
    commit_option=()
    say "building from $source_root (the release names commit $commit)"
  else
    source_root="$work/source"
    rm -rf "$source_root"
    mkdir -p "$source_root"
    git -C "$REPO_ROOT" archive "$commit" | tar -x -C "$source_root" || refuse "cannot take the files of commit $commit"
    [[ -f "$source_root/scripts/release-program.sh" ]] ||
      refuse "commit $commit has no scripts/release-program.sh: it is older than rebuildable releases"
    commit_option=(--commit "$commit")
    say "building commit $commit in $work"
  fi
  rm -f "$rebuilt"
  SOURCE_DATE_EPOCH="$(field source-date-epoch)" bash "$source_root/scripts/release-program.sh" "$work/build" \
    --dosbox "$dosbox" --dosbox-source "$(field dosbox-source)" \
    --digest-table "$work/inputs/digest-table" --key-text "$work/inputs/release-key" \
    --version "$(field version)" --site "$(field site)" --update-base "$(field update-base)" \
    --game-server "$(field game-server)" "${commit_option[@]}" ||
    refuse "the rebuild failed"
  echo "$request" >"$work/request"
fi
rebuilt_digest="$(authenticode "$rebuilt" "$work/rebuilt.data")"
rebuilt_sha256="$(sha256_of "$rebuilt")"

# What the rebuild had otherwise than the release's build: the likely cause of other bytes.
fields() { sed '/^--- /,$d' "$1" | grep -v -e '^#' -e '^program-sha256:'; }
differences="$(diff <(fields "$buildinfo") <(fields "$work/build/BUILDINFO.txt") || true)"
if [[ -n "$differences" ]]; then
  say "the rebuild differs from the release's build in:"
  sed -n 's/^< /  release: /p; s/^> /  rebuild: /p' <<<"$differences"
fi
if [[ "$rebuilt_sha256" == "$(field program-sha256)" ]]; then
  say "rebuilt the release's unsigned program: SHA-256 $rebuilt_sha256"
else
  say "the rebuild's SHA-256 $rebuilt_sha256 is not the release's unsigned program's $(field program-sha256)"
fi

name="$(basename "$program")"
if ((signed)) && [[ "$program_digest" != "$signature_digest" ]]; then
  say "no match: $name was changed after it was signed (the digest of its bytes is $program_digest, its signature's $signature_digest)"
  exit 1
fi
if cmp -s "$work/program.data" "$work/rebuilt.data"; then
  if ((signed)); then
    say "match: the Authenticode digest of $name, which its signature covers, is the rebuild's ($rebuilt_digest)"
  elif cmp -s "$program" "$rebuilt"; then
    say "match: $name is unsigned and byte for byte the rebuild ($rebuilt_sha256)"
  else
    say "match: $name is unsigned; its Authenticode digest is the rebuild's ($rebuilt_digest), only its checksum or signature table differ"
  fi
  exit 0
fi
say "no match: the Authenticode digest of $name is $program_digest, the rebuild's $rebuilt_digest"
exit 1
