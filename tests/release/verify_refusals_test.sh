#!/usr/bin/env bash
# What scripts/verify-release.sh refuses before it builds anything (exit code 2): build
# information of another format, another DOSBox Staging archive than the release's, an input
# file that is not the one its SHA-256 names, a release made from changes never committed, a
# commit the repository does not hold. Build information that passes all of them gets as far as
# the program, which here is no Windows program. The rebuild itself is the release test's.
# Exit code 77 (skipped) without osslsigncode, openssl or a git checkout.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_ROOT="$(cd "$HERE/../.." && pwd)"
for tool in osslsigncode openssl git; do
  command -v "$tool" >/dev/null || { echo "verify refusals: no $tool, skipped"; exit 77; }
done
head="$(git -C "$REPO_ROOT" rev-parse HEAD 2>/dev/null)" || { echo "verify refusals: not a git checkout, skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "verify refusals: FAILED: $*" >&2
  failures=$((failures + 1))
}

printf 'the archive of the release' >"$work/staging.zip"
printf 'another archive' >"$work/other.zip"
# The table ends without a newline: its size, not its lines, says where it ends.
printf '0123456789abcdef0123456789abcdef  GAME.EXE\nfedcba9876543210fedcba9876543210  DISK1.DAX' >"$work/table"
printf '# a release key\nn=00ff\ne=65537\n' >"$work/key"
printf 'MZ, but no Windows program' >"$work/ZORAscendra-1.0.0.exe"
sha() { sha256sum <"$1" | cut -c1-64; }
# buildinfo FILE [FIELD=VALUE...]: build information as release-program.sh writes it, with the
# fields given in place of the good ones.
buildinfo() {
  local file="$1"
  shift
  local -A fields=(
    [format]=1 [program-sha256]="$(sha "$work/ZORAscendra-1.0.0.exe")" [commit]="$head"
    [uncommitted-changes]=no [source-date-epoch]=1700000000 [version]=1.0.0 [site]="" [update-base]=""
    [game-server]="" [dosbox-source]="DOSBox Staging 0.83.0" [dosbox-archive-sha256]="$(sha "$work/staging.zip")"
    [dosbox-folder-sha256]=0 [digest-table-sha256]="$(sha "$work/table")" [release-key-sha256]="$(sha "$work/key")"
  )
  local pair name
  for pair in "$@"; do fields[${pair%%=*}]="${pair#*=}"; done
  {
    echo "# How the players' program (unsigned, of the SHA-256 below) was built."
    for name in format program-sha256 commit uncommitted-changes source-date-epoch version site update-base \
                game-server dosbox-source dosbox-archive-sha256 dosbox-folder-sha256 digest-table-sha256 \
                release-key-sha256; do
      echo "$name: ${fields[$name]}"
    done
    echo "compiler: x86_64-w64-mingw32-g++-posix (GCC) 12-posix"
    echo "--- digest-table: $(stat -c %s "$work/table") bytes ---"
    cat "$work/table"
    echo
    echo "--- release-key: $(stat -c %s "$work/key") bytes ---"
    cat "$work/key"
  } >"$file"
}

# name | what differs from the good build information | the archive given | what the script says
cases=(
  "good||staging.zip|cannot read $work/ZORAscendra-1.0.0.exe as a signed Windows program"
  "format|format=2|staging.zip|is not build information of format 1"
  "archive||other.zip|other.zip is not the DOSBox Staging release of the program"
  "table|digest-table-sha256=$(printf 'x%.0s' {1..64})|staging.zip|the digest-table in .* is not the one its SHA-256 names"
  "uncommitted|uncommitted-changes=yes|staging.zip|the release was built from changes not in commit $head"
  "unknown commit|commit=$(printf '0%.0s' {1..40})|staging.zip|commit 0\{40\} is not in the repository at .*: fetch it first"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name change archive said <<<"$entry"
  info="$work/BUILDINFO-${name// /-}.txt"
  # shellcheck disable=SC2086  # one FIELD=VALUE or none
  buildinfo "$info" $change
  bash "$REPO_ROOT/scripts/verify-release.sh" "$work/ZORAscendra-1.0.0.exe" --buildinfo "$info" \
    --dosbox "$work/$archive" --work "$work/rebuild" >"$work/out" 2>&1
  code=$?
  ((code == 2)) || fail "$name: exit code $code, not 2: $(cat "$work/out")"
  grep -q "^verify-release: .*$said" "$work/out" || fail "$name: $(cat "$work/out")"
  [[ ! -e "$work/rebuild/build" ]] || fail "$name: it built"
  if [[ "$name" == good ]]; then
    cmp -s "$work/table" "$work/rebuild/inputs/digest-table" || fail "the digest table came out of the build information changed"
  fi
done
((failures == 0)) || exit 1
echo "verify refusals: passed (${#cases[@]} cases)"
