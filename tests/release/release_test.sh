#!/usr/bin/env bash
# A Windows release end to end. scripts/release.sh makes two releases with a throw-away key and a
# digest table of the synthetic copy: an "old" players' program at the project's version and a
# "new" one a patch level above, each signed with a code-signing certificate of a throw-away
# certificate authority (the old one, a test release, with a PEM certificate and key and no
# timestamp; the new one, made as for players, with a PKCS#12 file and a timestamp from a local
# RFC 3161 server). The old one is made once more as for players with the key on a token
# (SoftHSM through PKCS#11), timestamped. The signatures verify against that authority, a
# changed byte breaks them and only the timestamped ones still verify once the certificate has
# expired. Both download pages
# (site/) carry NOTICES.txt and DOSBox Staging's source named in it by SHA-256, as the program's
# "About" says. What release.sh refuses for players (signing without a timestamp, no source, a
# source the notes name by another SHA-256) it refuses before building. The old
# release is made once more, unsigned, in a second build folder: the same program byte for byte
# and the same payload. Then, under Wine on Xvfb, against a local web server holding the new
# release's update site:
#   1. the old program starts with a fresh data folder, installs itself there and offers the
#      new launcher;
#   2. the installed old program offers it again; "Update now" (by keyboard) downloads it with
#      the percentage moving, swaps it in for the running program and starts it without
#      arguments; the new program runs and records its version;
#   3. the next start of the installed program has removed the old one.
#   release_test.sh STAGING BUILD_DIR CLOSE_HELPER KEEP_DIR ARCHIVES
# STAGING: the Windows DOSBox Staging release, a folder or a .tar.xz holding one. ARCHIVES: the
# folder of the test builds of DOSBox Staging (its README names the commit, and the patch is
# there); the commit's source is not on a test machine, so an archive clearly named as a stand-in
# takes its place beside the real patch. BUILD_DIR: the
# release build folder, kept between runs (the tools build in BUILD_DIR-host; the rebuild in
# BUILD_DIR-again, at the same depth, so the compiles come from the cache). KEEP_DIR: where the
# screenshots go (offer, downloading, updated; failure).
# Exit code 77 (skipped) when a tool or the Staging release is missing.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_ROOT="$(cd "$HERE/../.." && pwd)"
STAGING="$1" BUILD_DIR="$2" CLOSE_HELPER="$3" KEEP_DIR="$4" ARCHIVES="$5"
TITLE="Grimholt Ascendra"
source "$REPO_ROOT/tests/smoke/x_session.sh"
source "$REPO_ROOT/tests/smoke/private_wine.sh"

skip() {
  echo "release: $*, skipped"
  exit 77
}
x_session_need release Xvfb xwininfo xwd xwdtopnm pnmtopng pnmtoplainpnm pamcut xdotool openssl python3 wine \
  x86_64-w64-mingw32-objdump osslsigncode unzip softhsm2-util
[[ -x "$CLOSE_HELPER" ]] || skip "no $CLOSE_HELPER"
softhsm=/usr/lib/softhsm/libsofthsm2.so
[[ -f "$softhsm" ]] || skip "no SoftHSM module $softhsm"
openssl engine pkcs11 -t >/dev/null 2>&1 || skip "no pkcs11 engine of OpenSSL (libengine-pkcs11-openssl)"
[[ -e "$STAGING" ]] || skip "no DOSBox Staging release at \"$STAGING\""
[[ -f "$ARCHIVES/README.md" && -f "$ARCHIVES/windows-build.patch" ]] ||
  skip "no README.md and windows-build.patch of the DOSBox Staging test builds in \"$ARCHIVES\""

work="$(mktemp -d)"
pid="" server_pid="" timestamp_pid="" rebuild_group=""
prefix="$work/wineprefix"
# Everything still running in the test's own Wine prefix is the test's.
private_wine_clean_on_exit "$prefix" "$work" pid server_pid timestamp_pid rebuild_group
mkdir -p "$KEEP_DIR"
rm -f "$KEEP_DIR"/*.png

started=$SECONDS
step() { echo "release: [$((SECONDS - started)) s] $*"; }

data="$work/data"
installed="$data/ZOR Ascendra.exe"
# Stops the test: the reason, a screenshot, and the tails of what the program and the server
# logged.
fail() {
  echo "release: FAILED: $*" >&2
  if [[ -n "${DISPLAY:-}" && -n "$(x_window_id "$TITLE")" ]]; then
    local shot="$KEEP_DIR/failure.png"
    x_screenshot "$TITLE" "$shot" && echo "release: screenshot $shot" >&2
  fi
  if [[ -f "$data/update.log" ]]; then
    echo "release: update.log:" >&2
    tail -n 20 "$data/update.log" >&2
  else
    echo "release: no update.log in the data folder" >&2
  fi
  for log in "$work"/program-*.log "$work/server.log" "$work/timestamp.log"; do
    [[ -s "$log" ]] || continue
    echo "release: $(basename "$log"):" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}

# --- The two releases ---------------------------------------------------------------------
# An archive goes to release.sh as it is, as a publisher gives it.
dosbox="$(realpath "$STAGING")"
[[ -f "$dosbox" || -f "$dosbox/dosbox.exe" ]] || fail "no dosbox.exe in $STAGING"

# Test runs from two build folders of the project share the release build folder: one at a time.
mkdir -p "$(dirname "$BUILD_DIR")"
exec 9>"$BUILD_DIR.lock"
flock -w 3000 9 || fail "another run held $BUILD_DIR.lock for 50 minutes"

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/key.pem" 2>/dev/null ||
  fail "openssl genpkey failed"

# A throw-away certificate authority and a code-signing certificate it issued; the signing key
# and the PKCS#12 file are locked with a password that only a file holds.
ca="$work/ca"
mkdir -p "$ca"
password="throwaway-$RANDOM$RANDOM$RANDOM"
printf '%s' "$password" >"$ca/password"
# openssl reads a second line for the output password when both name one file.
cp "$ca/password" "$ca/password-out"
cat >"$ca/leaf.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
EXT
cat >"$ca/timestamp.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
EXT
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/ca-key.pem" -out "$ca/ca.pem" -days 2 \
    -subj "/CN=ZOR Ascendra test authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" &&
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -aes-256-cbc -pass "file:$ca/password" \
    -out "$ca/sign-key.pem" &&
  openssl req -new -key "$ca/sign-key.pem" -passin "file:$ca/password" -subj "/CN=ZOR Ascendra test publisher" \
    -out "$ca/sign.csr" &&
  openssl x509 -req -in "$ca/sign.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca-key.pem" -CAcreateserial -days 2 \
    -extfile "$ca/leaf.ext" -out "$ca/sign.pem" &&
  openssl pkcs12 -export -inkey "$ca/sign-key.pem" -passin "file:$ca/password" -in "$ca/sign.pem" \
    -certfile "$ca/ca.pem" -passout "file:$ca/password-out" -out "$ca/sign.p12" &&
  openssl req -newkey rsa:2048 -nodes -keyout "$ca/timestamp-key.pem" -subj "/CN=ZOR Ascendra test timestamps" \
    -out "$ca/timestamp.csr" &&
  openssl x509 -req -in "$ca/timestamp.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca-key.pem" -CAcreateserial -days 2 \
    -extfile "$ca/timestamp.ext" -out "$ca/timestamp.pem"
} >"$work/ca.log" 2>&1 || { cat "$work/ca.log" >&2; fail "making the throw-away certificates failed"; }
# The signing key on a token, as a publisher gets it now: a SoftHSM token of the test's own,
# its PIN in a file.
pin="pin-$RANDOM$RANDOM$RANDOM"
printf '%s' "$pin" >"$ca/pin"
mkdir "$work/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/tokens" >"$work/softhsm2.conf"
export SOFTHSM2_CONF="$work/softhsm2.conf"
token_key="pkcs11:token=zor-release-test;object=signing;type=private"
{
  softhsm2-util --init-token --free --label zor-release-test --pin "$pin" --so-pin "so-$pin" &&
  openssl pkcs8 -topk8 -nocrypt -in "$ca/sign-key.pem" -passin "file:$ca/password" -out "$ca/sign-key.p8" &&
  softhsm2-util --import "$ca/sign-key.p8" --token zor-release-test --label signing --id 01 --pin "$pin" &&
  rm "$ca/sign-key.p8"
} >"$work/token.log" 2>&1 || { cat "$work/token.log" >&2; fail "putting the signing key on a SoftHSM token failed"; }

# A table the distribution build accepts, which shares no digest with the synthetic copy's: every
# file of the copy one byte longer, and eleven more GAME.EXE of one more byte each.
tools="$BUILD_DIR-host"
bash "$REPO_ROOT/scripts/host-tools.sh" "$tools" zor_synthetic_copy_tool zor_digest_table ||
  fail "building the copy tools failed"
"$tools/bin/zor_synthetic_copy" folder "$work/copy" --no-disk1 || fail "zor_synthetic_copy failed"
for file in "$work/copy"/*; do printf '+' >>"$file"; done
more=()
for i in $(seq 1 11); do
  mkdir "$work/exe$i"
  cp "$work/copy/GAME.EXE" "$work/exe$i/GAME.EXE"
  printf '%02d' "$i" >>"$work/exe$i/GAME.EXE"
  more+=("$work/exe$i/GAME.EXE")
done
"$tools/bin/zor_digest_table" "$work/digests.md5" "$work/copy" "${more[@]}" || fail "zor_digest_table failed"
step "key and digest table made"

project_version="$(sed -n 's/^project(zor_ascendra VERSION \([0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
old_version="$project_version"
new_version="$(awk -F. -v OFS=. '{ $NF = $NF + 1; print }' <<<"$project_version")"
# DOSBox Staging's source as the test build was made: the commit and the patch. The commit's
# tree is not here, so an archive named as a stand-in, saying so inside, takes its place.
commit="$(grep -oE '\b[0-9a-f]{40}\b' "$ARCHIVES/README.md" | head -n1)"
[[ -n "$commit" ]] || fail "$ARCHIVES/README.md names no commit"
stand_in="dosbox-staging-${commit:0:12}-test-stand-in"
mkdir "$work/$stand_in"
cat >"$work/$stand_in/STAND-IN.txt" <<TEXT
Not DOSBox Staging's source: this archive stands in, in the project's release test, for the
source tree of commit $commit of https://github.com/dosbox-staging/dosbox-staging, which the test
machine does not hold. The test build of DOSBox Staging was made from that commit with
windows-build.patch (README.md, beside this file, says how). A release for players carries the
real source tarball in its place.
TEXT
cp "$ARCHIVES/README.md" "$work/$stand_in/README.md"
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$work" -c "$stand_in" |
  gzip -n >"$work/$stand_in.tar.gz" || fail "cannot make $stand_in.tar.gz"
sources=(--dosbox-source-archive "$work/$stand_in.tar.gz" --dosbox-source-archive "$ARCHIVES/windows-build.patch")
dosbox_source="the project's test build of DOSBox Staging 0.83, commit $commit with windows-build.patch (test run $RANDOM)"
release() {
  local out="$1"
  shift
  bash "$REPO_ROOT/scripts/release.sh" --dosbox "$dosbox" --dosbox-source "$dosbox_source" "${sources[@]}" \
    --digest-table "$work/digests.md5" --key "$work/key.pem" --out "$out" "$@" 2>&1 | tee "$out.log"
  return "${PIPESTATUS[0]}"
}

# What a release for players refuses, before it builds anything.
refuses() {
  local message="$1"
  shift
  bash "$REPO_ROOT/scripts/release.sh" --dosbox "$dosbox" --digest-table "$work/digests.md5" \
    --key "$work/key.pem" --out "$work/refused" --build-dir "$BUILD_DIR" "$@" >"$work/refused.log" 2>&1
  local code=$?
  if ((code != 1)) || ! grep -qF "release: $message" "$work/refused.log"; then
    fail "release.sh $* gave exit code $code and not \"$message\": $(cat "$work/refused.log")"
  fi
  [[ ! -e "$work/refused" ]] || fail "release.sh $* made $work/refused before it refused"
}
refuses "a signature without a timestamp stops being trusted when the certificate expires" \
  --dosbox-source "$dosbox_source" "${sources[@]}" --sign-cert "$ca/sign.p12" --sign-pass "$ca/password"
refuses "a release for players carries DOSBox Staging's source" --dosbox-source "$dosbox_source"
other_sha256="$(sha256sum "$ARCHIVES/README.md" | cut -d' ' -f1)"
refuses "--dosbox-source names the SHA-256 $other_sha256, which no --dosbox-source-archive file has" \
  --dosbox-source "$dosbox_source, source tarball SHA-256 $other_sha256" "${sources[@]}"
step "release.sh refused to sign without a timestamp, to go without the source and a source of another SHA-256"

# A timestamp server of the test authority, for the release made as for players.
python3 -u "$HERE/timestamp_server.py" "$ca/timestamp.pem" "$ca/timestamp-key.pem" "$ca/ca.pem" \
  >"$work/timestamp-port" 2>"$work/timestamp.log" &
# shellcheck disable=SC2034  # x_session_clean ends it by the variable's name
timestamp_pid=$!
for ((i = 0; i < 100; i++)); do
  [[ -s "$work/timestamp-port" ]] && break
  sleep 0.1
done
timestamp_port="$(awk '/^port / { print $2 }' "$work/timestamp-port")"
[[ -n "$timestamp_port" ]] || fail "the timestamp server did not start"
# The SHA-256 that release.sh printed for the unsigned program of the release in folder $1.
unsigned_sha256() { sed -n 's/^release: SHA-256 of the unsigned program \([0-9a-f]\{64\}\)$/\1/p' "$1.log"; }
release "$work/old" --build-dir "$BUILD_DIR" --sign-cert "$ca/sign.pem" --sign-key "$ca/sign-key.pem" \
  --sign-pass "$ca/password" --test-release || fail "release.sh (old) failed"
cp "$BUILD_DIR/src/main/payload.zip" "$work/old-payload.zip"
step "old release $old_version made"
cp "$BUILD_DIR/src/main/payload_id.hpp" "$work/old-payload_id.hpp"
old_program="$work/old/ZORAscendra-$old_version.exe"
buildinfo="$work/old/BUILDINFO.txt"
win_prefix="$(sed -n 's/^ZOR_WIN_PREFIX:PATH=//p' "$BUILD_DIR/CMakeCache.txt")"
# --- Rebuilt elsewhere: verify-release.sh ---------------------------------------------------
# The old release built again as a rebuilder would: the signed program matches, and one with a
# changed byte does not, signed again or not. Nothing before the end needs it, and most of what
# follows waits (for Wine, for windows), so it runs beside the rest of the test with its own
# logs; the test awaits it at the end.
# A rebuilder's machine: the commit's files elsewhere (a copy of the working tree when it has
# changes of its own), the build folder at another depth, no compiler cache, the libraries
# through a link. A machine without the cache builds everything, with every processor.
ln -s "$(realpath "$win_prefix")" "$work/libraries"
source_option=()
if grep -qx "uncommitted-changes: yes" "$buildinfo"; then
  echo "release: the working tree has changes: rebuilding from a copy of it, not from the commit"
  mkdir -p "$work/elsewhere/checkout"
  git -C "$REPO_ROOT" ls-files -z -co --exclude-standard |
    tar -C "$REPO_ROOT" --null -T - --ignore-failed-read -cf - | tar -x -C "$work/elsewhere/checkout" ||
    fail "cannot copy the working tree"
  source_option=(--source "$work/elsewhere/checkout")
fi
rebuild="$work/rebuild/deeper/still"
verify() {
  local log="$1"
  shift
  CCACHE_DISABLE=1 ZOR_WIN_PREFIX="$work/libraries" ZOR_JOBS="${ZOR_JOBS:-$(nproc)}" \
    bash "$REPO_ROOT/scripts/verify-release.sh" "$@" --buildinfo "$buildinfo" --dosbox "$dosbox" \
    --work "$rebuild" "${source_option[@]}" >"$log" 2>&1
}
# A copy $2 of program $1 with its middle byte changed.
changed_copy() {
  cp "$1" "$2"
  local offset byte
  offset=$(($(stat -c %s "$2") / 2))
  byte="$(od -An -tu1 -j "$offset" -N1 "$2" | tr -d ' ')"
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$2" bs=1 seek="$offset" conv=notrunc 2>/dev/null
  cmp -s "$2" "$1" && fail "the byte was not changed"
}
rebuild_elsewhere() {
  # A failure ends the rebuild, which the test then reports as its own.
  fail() {
    echo "release: FAILED: $*" >&2
    exit 1
  }
  verify "$work/rebuild-old.log" "$old_program" ||
    { cat "$work/rebuild-old.log" >&2; fail "verify-release.sh finds the signed program is not the rebuild"; }
  grep -q "^verify-release: match: the Authenticode digest of ZORAscendra-$old_version.exe, which its signature covers," \
    "$work/rebuild-old.log" || fail "verify-release.sh: $(cat "$work/rebuild-old.log")"
  rebuilt="$rebuild/build/bin/zor-ascendra.exe"
  [[ "$(sha256sum "$rebuilt" | cut -d' ' -f1)" == "$(unsigned_sha256 "$work/old")" ]] ||
    fail "two builds of one commit gave two programs: $(unsigned_sha256 "$work/old") and $(sha256sum "$rebuilt" | cut -d' ' -f1)"
  cmp -s "$work/old-payload.zip" "$rebuild/build/src/main/payload.zip" || fail "two builds of one commit gave two payloads"
  cmp -s "$work/old-payload_id.hpp" "$rebuild/build/src/main/payload_id.hpp" ||
    fail "two builds of one commit gave two payload ids"
  grep -qF "$REPO_ROOT/src" "$rebuild/build/compile_commands.json" && fail "the rebuild compiled this checkout's files"
  step "rebuilt elsewhere without the compiler cache: the same program ($(unsigned_sha256 "$work/old")) and payload"
  # A changed byte after signing, and that change signed again: neither is the release.
  changed_copy "$old_program" "$work/tampered.exe"
  osslsigncode remove-signature -in "$work/tampered.exe" -out "$work/tampered-unsigned.exe" >/dev/null 2>&1 &&
    osslsigncode sign -h sha256 -certs "$ca/sign.pem" -key "$ca/sign-key.pem" -readpass "$ca/password" \
      -in "$work/tampered-unsigned.exe" -out "$work/tampered-signed.exe" >/dev/null 2>&1 ||
    fail "cannot sign the changed program again"
  for case in "tampered changed after it was signed" "tampered-signed the Authenticode digest of tampered-signed.exe is"; do
    name="${case%% *}" said="${case#* }"
    verify "$work/rebuild-$name.log" "$work/$name.exe"
    code=$?
    ((code == 1)) || fail "verify-release.sh $name.exe ended with $code, not 1: $(cat "$work/rebuild-$name.log")"
    grep -q "^verify-release: no match: .*$said" "$work/rebuild-$name.log" ||
      fail "verify-release.sh $name.exe: $(cat "$work/rebuild-$name.log")"
  done
  step "verify-release.sh: a changed byte does not match, signed again or not"
}
# In a process group of its own, which a test that stops early ends whole.
set -m
rebuild_elsewhere >"$work/rebuild-elsewhere.log" 2>&1 &
rebuild_group="-$!"
set +m
release "$work/new" --build-dir "$BUILD_DIR" --version "$new_version" --sign-cert "$ca/sign.p12" \
  --sign-pass "$ca/password" --timestamp "http://127.0.0.1:$timestamp_port/" || fail "release.sh (new) failed"
step "new release $new_version made"
release "$work/token" --build-dir "$BUILD_DIR" --sign-pkcs11-module "$softhsm" --sign-cert "$ca/sign.pem" \
  --sign-key "$token_key" --sign-pass "$ca/pin" --timestamp "http://127.0.0.1:$timestamp_port/" ||
  fail "release.sh (old, signed with the key on a token) failed"
step "old release made again, signed with the key on a token"
kill "$timestamp_pid" 2>/dev/null
timestamp_pid=""
# The same commit and inputs in another build folder, unsigned.
release "$work/again" --build-dir "$BUILD_DIR-again" || fail "release.sh (again) failed"
step "old release made again in $BUILD_DIR-again"
exec 9>&-
new_name="ZORAscendra-$new_version.exe"
[[ -f "$old_program" && -f "$work/new/$new_name" ]] || fail "release.sh made no ZORAscendra-VERSION.exe"
cmp -s "$work/new/$new_name" "$work/new/site/$new_name" || fail "the site's program is not the release's"

# --- Rebuilt: the same bytes ----------------------------------------------------------------
again_program="$work/again/ZORAscendra-$old_version.exe"
grep -q "the program is unsigned" "$work/again.log" || fail "the unsigned release does not say it is unsigned"
[[ "$(unsigned_sha256 "$work/again")" == "$(sha256sum "$again_program" | cut -d' ' -f1)" ]] ||
  fail "release.sh printed another SHA-256 than its program's"
[[ -n "$(unsigned_sha256 "$work/old")" && "$(unsigned_sha256 "$work/old")" == "$(unsigned_sha256 "$work/again")" ]] ||
  fail "two builds of one commit gave two programs: $(unsigned_sha256 "$work/old") and $(unsigned_sha256 "$work/again")"
cmp -s "$work/old-payload.zip" "$BUILD_DIR-again/src/main/payload.zip" || fail "two builds of one commit gave two payloads"
cmp -s "$BUILD_DIR/src/main/payload_id.hpp" "$BUILD_DIR-again/src/main/payload_id.hpp" ||
  fail "two builds of one commit gave two payload ids"
# The header's time is the commit's.
commit_time="$(TZ=UTC date -d "@$(git -C "$REPO_ROOT" log -1 --format=%ct)" '+%a %b %e %H:%M:%S %Y')"
header_time="$(TZ=UTC x86_64-w64-mingw32-objdump -p "$again_program" | sed -n 's/^Time\/Date[[:space:]]*//p')"
[[ "$header_time" == "$commit_time" ]] || fail "the program's header time is $header_time, not the commit's $commit_time"
step "rebuilt: the same program ($(unsigned_sha256 "$work/again")) and payload"

# --- What the release says it was built from ------------------------------------------------
cmp -s "$work/old/BUILDINFO.txt" "$work/again/BUILDINFO.txt" || fail "two releases of one build give two BUILDINFO.txt"
info() { sed -n "s/^$1: //p" "$buildinfo"; }
[[ "$(info commit)" == "$(git -C "$REPO_ROOT" rev-parse HEAD)" ]] || fail "BUILDINFO.txt names commit $(info commit)"
[[ "$(info source-date-epoch)" == "$(git -C "$REPO_ROOT" log -1 --format=%ct)" ]] ||
  fail "BUILDINFO.txt gives SOURCE_DATE_EPOCH $(info source-date-epoch), not the commit's time"
[[ "$(info program-sha256)" == "$(unsigned_sha256 "$work/old")" ]] || fail "BUILDINFO.txt gives another program's SHA-256"
for line in "compiler: x86_64-w64-mingw32-g++" "binutils: GNU ld" "package: g++-mingw-w64-x86-64-posix " \
            "package: binutils-mingw-w64-x86-64 " "package: nasm " "package: zip " "package: fonts-open-sans " \
            "windows-library: curl " "windows-library: imgui "; do
  grep -q "^$line" "$buildinfo" || fail "BUILDINFO.txt has no \"$line...\" line"
done
for folder in "$REPO_ROOT" "$BUILD_DIR" "$work" "$win_prefix" "$(dirname "$win_prefix")"; do
  grep -qF "$folder" "$buildinfo" && fail "BUILDINFO.txt names $folder, a folder of this machine"
done
# --- Signed ---------------------------------------------------------------------------------
token_program="$work/token/ZORAscendra-$old_version.exe"
[[ "$(unsigned_sha256 "$work/token")" == "$(unsigned_sha256 "$work/old")" ]] ||
  fail "the release signed on the token is another program than the old one"
for program in "$old_program" "$work/new/$new_name" "$token_program"; do
  rel="$(basename "$(dirname "$program")")"
  osslsigncode verify -CAfile "$ca/ca.pem" -TSA-CAfile "$ca/ca.pem" -in "$program" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "$rel: $(basename "$program")'s signature does not verify"; }
  grep -qx "Signature verification: ok" "$work/verify.log" || fail "osslsigncode verify: $(cat "$work/verify.log")"
  grep -q "Subject: /CN=ZOR Ascendra test publisher" "$work/verify.log" || fail "not signed by the test certificate"
  # The signature's description and URL: the program's name and the web site.
  grep -qx $'\tText description: Grimholt Ascendra' "$work/verify.log" ||
    fail "the signature does not describe the program by its name: $(grep description "$work/verify.log")"
  grep -qE $'^\tURL description: https://[a-z0-9.-]+/$' "$work/verify.log" ||
    fail "the signature names no web site: $(grep description "$work/verify.log")"
  grep -q "Message digest algorithm  : SHA256" "$work/verify.log" || fail "the signature's digest is not SHA-256"
  cp "$work/verify.log" "$work/verify-$rel.log"
done
# The releases made as for players are timestamped by the server; the test release is not.
for rel in new token; do
  grep -qx "Timestamp Server Signature verification: ok" "$work/verify-$rel.log" ||
    fail "$rel: the program's timestamp does not verify: $(grep -i timestamp "$work/verify-$rel.log")"
done
(($(grep -c '"POST / ' "$work/timestamp.log") == 2)) || fail "the timestamp server was not asked twice: $(cat "$work/timestamp.log")"
grep -qx "Timestamp is not available" "$work/verify-old.log" || fail "the test release's signature has a timestamp"
# Once the certificates have expired (they are valid for 2 days), only the timestamped
# signatures are still trusted.
expired=$(($(date +%s) + 3 * 86400))
for program in "$work/new/$new_name" "$token_program"; do
  osslsigncode verify -CAfile "$ca/ca.pem" -TSA-CAfile "$ca/ca.pem" -time "$expired" -in "$program" \
    >"$work/verify-expired.log" 2>&1 ||
    fail "a timestamped signature expires with its certificate: $(cat "$work/verify-expired.log")"
done
osslsigncode verify -CAfile "$ca/ca.pem" -time "$expired" -in "$old_program" >"$work/verify-expired.log" 2>&1 &&
  fail "a signature without a timestamp is still trusted after its certificate expired"
grep -q "certificate has expired" "$work/verify-expired.log" ||
  fail "the untimestamped signature fails for another reason than the expired certificate: $(cat "$work/verify-expired.log")"
# One changed byte in the middle of the program: the digest no longer matches.
changed_copy "$old_program" "$work/changed.exe"
osslsigncode verify -CAfile "$ca/ca.pem" -in "$work/changed.exe" >"$work/verify-changed.log" 2>&1 &&
  fail "a program with a changed byte still verifies"
grep -q "Calculated message digest.*MISMATCH" "$work/verify-changed.log" ||
  fail "the changed program fails for another reason than its digest: $(cat "$work/verify-changed.log")"
# An authority that did not issue the certificate does not vouch for it.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/other-key.pem" -out "$ca/other.pem" -days 2 \
  -subj "/CN=Another authority" >/dev/null 2>&1 || fail "openssl req (another authority) failed"
osslsigncode verify -CAfile "$ca/other.pem" -in "$old_program" >/dev/null 2>&1 &&
  fail "the signature verifies against an authority that did not issue its certificate"
# The launcher manifest announces the signed program.
grep -q "$(sha256sum "$work/new/$new_name" | cut -d' ' -f1)" "$work/new/site/launcher.txt" ||
  fail "launcher.txt does not give the signed program's digest: $(cat "$work/new/site/launcher.txt")"
grep -q "$(stat -c %s "$work/new/$new_name")" "$work/new/site/launcher.txt" || fail "launcher.txt gives another size"
# The password is in no log and was on no command line seen here.
grep -rqF -e "$password" -e "$pin" "$work"/*.log "$BUILD_DIR"/*.log "$BUILD_DIR-again"/*.log &&
  fail "a log holds the password or the token's PIN"
step "signed: the three programs verify against the test authority, a changed byte does not, the timestamped ones outlive their certificate"

# --- Notices --------------------------------------------------------------------------------
notices="$work/old/NOTICES.txt"
[[ -s "$notices" ]] || fail "the release has no NOTICES.txt beside the program"
unzip -p "$work/old-payload.zip" NOTICES.txt | cmp -s - "$notices" || fail "the payload's NOTICES.txt is not the release's"
grep -qF "$dosbox_source" "$notices" || fail "the notices do not say which DOSBox Staging the release carries"
for name in FreeType libcurl "Mbed TLS" libzip zlib GLFW "Dear ImGui" "{fmt}" "nlohmann/json" "DOSBox Staging"; do
  grep -qF "$name" "$notices" || fail "the notices do not name $name"
done
for file in launcher.txt launcher.sig release/manifest.txt release/manifest.sig release/ZOR.COM; do
  [[ -f "$work/new/site/$file" ]] || fail "the update site has no $file"
done
grep -qx "VERSION $new_version" "$work/new/site/launcher.txt" || fail "launcher.txt: $(cat "$work/new/site/launcher.txt")"

# --- The download page ----------------------------------------------------------------------
# The program's "About" promises NOTICES.txt and DOSBox Staging's source on the download page.
for promise in "its source is on our download page" "NOTICES.txt: beside the program on our download page"; do
  grep -qaF "$promise" "$old_program" || fail "the program's \"About\" no longer says \"$promise\": check what site/ must carry"
done
for rel in old new token; do
  page="$work/$rel/site"
  program="$(basename "$work/$rel"/ZORAscendra-*.exe)"
  cmp -s "$work/$rel/$program" "$page/$program" || fail "$rel: the download page has no $program"
  cmp -s "$work/$rel/NOTICES.txt" "$page/NOTICES.txt" || fail "$rel: the download page has no NOTICES.txt beside $program"
  # The source's files are there, and every file the notices name by its SHA-256.
  named="$(grep -oE 'SHA-256 [0-9a-f]{64}' "$page/NOTICES.txt" | cut -d' ' -f2)"
  for file in "$work/$stand_in.tar.gz" "$ARCHIVES/windows-build.patch"; do
    cmp -s "$file" "$page/$(basename "$file")" || fail "$rel: the download page has no $(basename "$file")"
    grep -qx "$(sha256sum "$file" | cut -d' ' -f1)" <<<"$named" ||
      fail "$rel: the notices do not name $(basename "$file") by its SHA-256: $named"
  done
  on_page="$(find "$page" -maxdepth 1 -type f -exec sha256sum {} + | cut -d' ' -f1)"
  for digest in $named; do
    grep -qx "$digest" <<<"$on_page" || fail "$rel: the notices name a file of SHA-256 $digest that the download page lacks"
  done
done
step "download pages: the program, NOTICES.txt and DOSBox Staging's source ($stand_in.tar.gz, windows-build.patch)"
# Players get no debug information; it stays in the release's debug folder.
sections="$(x86_64-w64-mingw32-objdump -h "$old_program")"
grep -q '\.debug_' <<<"$sections" && fail "the players' program carries debug information"
grep -q '\.gnu_debuglink' <<<"$sections" || fail "the players' program names no debug file"
x86_64-w64-mingw32-objdump -h "$work/old/debug/zor-ascendra.exe.debug" | grep -q '\.debug_info' ||
  fail "the kept debug file holds no debug information"
# Nor a folder of this machine (the notices test checks the preset builds the same way).
strings -a "$old_program" >"$work/program-strings.txt"
for folder in "$REPO_ROOT" "$BUILD_DIR" "${ZOR_CACHE:-/var/cache/zor-ascendra}"; do
  grep -qF "$folder" "$work/program-strings.txt" && fail "the players' program names this machine's folder $folder"
done

# --- Under Wine ---------------------------------------------------------------------------------
# A private copy of the Wine prefix: its own wineserver, so no other test's Wine session waits
# for this one or ends it, and the clean-up ends exactly this test's programs.
private_wine_make "$prefix" || fail "cannot copy the Wine prefix"
step "Wine prefix copied"

python3 -u "$HERE/site_server.py" "$work/new/site" --slow "$new_name" 8 >"$work/port" 2>"$work/server.log" &
# shellcheck disable=SC2034  # x_session_clean ends it by the variable's name
server_pid=$!
for ((i = 0; i < 100; i++)); do
  [[ -s "$work/port" ]] && break
  sleep 0.1
done
port="$(awk '/^port / { print $2 }' "$work/port")"
[[ -n "$port" ]] || fail "the site server did not start"

x_session_start || skip "Xvfb does not start"
mkdir -p "$work/home"
data_env="Z:${data//\//\\}"

run_count=0
# Starts a Windows program ($1) on the display with the test's data folder and update server.
run_program() {
  run_count=$((run_count + 1))
  ZOR_WINE_KEEP_DISPLAY=1 ZOR_WINEPREFIX="$prefix" HOME="$work/home" ZOR_DATA="$data_env" \
    ZOR_UPDATE_BASE="http://127.0.0.1:$port/" \
    bash "$REPO_ROOT/scripts/wine-run.sh" "$1" >"$work/program-$run_count.log" 2>&1 &
  pid=$!
}
# The processes of the test's Wine prefix running the program file named $1.
program_pids() { private_wine_pids "$prefix" "$1"; }
# Waits up to $2 seconds for the settings to record launcher version $1.
wait_version() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    grep -qs "\"launcher_version\": \"$1\"" "$data/settings.json" && return 0
    sleep 0.1
  done
  return 1
}
# Asks the window to close and waits up to 30 s for the processes $@ to end.
close_window() {
  "$CLOSE_HELPER" "$TITLE" >/dev/null || fail "could not ask the window to close"
  local i p alive
  for ((i = 0; i < 300; i++)); do
    alive=0
    for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  ((alive)) && fail "the program did not end within 30 s of closing its window"
  local log crash
  for log in "$work"/program-*.log; do
    crash="$(private_wine_crash "$log")" && fail "a program crashed while closing ($log): $crash"
  done
  return 0
}

# The update line's row, below the Hall picture, in window pixels at 100 %.
ROW_LEFT=28 ROW_TOP=224 ROW_WIDTH=584 ROW_HEIGHT=36
row_shot() {
  xwd -silent -name "$TITLE" 2>/dev/null | xwdtopnm 2>/dev/null |
    pamcut -left $ROW_LEFT -top $ROW_TOP -width $ROW_WIDTH -height $ROW_HEIGHT 2>/dev/null |
    pnmtoplainpnm >"$1" 2>/dev/null
  [[ -s "$1" ]]
}
# Pixels of the "Update now" text's green (85, 255, 85, thin strokes blended onto the button)
# in a row shot; nothing else in the row is green. The button's text gives about 140.
green_pixels() {
  awk 'NR <= 3 { next }
       { for (i = 1; i <= NF; i++) { v[n++ % 3] = $i; if (n % 3) continue
           if (v[1] >= 80 && v[1] >= 2 * v[0] && v[1] >= 2 * v[2]) g++ } }
       END { print g + 0 }' "$1"
}
# Waits up to $1 seconds for the update line to offer the new launcher.
wait_offer() {
  local i
  for ((i = 0; i < $1 * 2; i++)); do
    row_shot "$work/row.ppm" && (($(green_pixels "$work/row.ppm") > 40)) && return 0
    sleep 0.5
  done
  return 1
}

# 1. The old program, downloaded, starts with a fresh data folder.
run_program "$old_program"
x_wait_window "$TITLE" 120 >/dev/null || fail "no window titled \"$TITLE\" within 120 s"
wait_version "$old_version" 60 || fail "settings.json does not record $old_version: $(cat "$data/settings.json" 2>&1)"
step "old program up (first start, fresh data folder)"
wait_offer 60 || fail "no offer of the new launcher within 60 s"
x_screenshot "$TITLE" "$KEEP_DIR/offer.png"
step "offer shown"
cmp -s "$installed" "$old_program" || fail "the old program did not install itself as $installed"
close_window "$pid"
wait "$pid"
code=$?
pid=""
[[ $code == 0 ]] || fail "exit code $code after closing the window"

# 2. The installed old program: "Update now".
run_program "$installed"
x_wait_window "$TITLE" 120 >/dev/null || fail "no window from the installed program within 120 s"
wait_offer 60 || fail "no offer of the new launcher within 60 s"
step "installed old program up, offering $new_version"
id="$(x_window_id "$TITLE")"
xdotool windowfocus --sync "$id" 2>/dev/null || fail "cannot focus the window"
# The focus starts at "Choose game folder..."; "Update now" comes just before it.
xdotool key --delay 200 shift+Tab Return
for ((i = 0; i < 300; i++)); do
  grep -qF "GET /$new_name" "$work/server.log" && break
  sleep 0.1
done
grep -qF "GET /$new_name" "$work/server.log" || fail "\"Update now\" did not start the download within 30 s"
# While the download runs the button is gone and the percentage moves.
rows=()
for ((i = 0; i < 40; i++)); do
  row_shot "$work/row.ppm" || break
  if (($(green_pixels "$work/row.ppm") == 0)); then
    rows+=("$(md5sum <"$work/row.ppm")")
    ((${#rows[@]} == 3)) && x_screenshot "$TITLE" "$KEEP_DIR/downloading.png"
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
distinct=$(printf '%s\n' "${rows[@]}" | sort -u | wc -l)
((${#rows[@]} >= 2 && distinct >= 2)) ||
  fail "no moving progress seen: ${#rows[@]} shots without the button, $distinct different"
step "download progress shown (${#rows[@]} shots, $distinct different)"
x_wait_exit "$pid" 120
code=$?
pid=""
[[ $code == 0 ]] || fail "the old program did not end with exit code 0 after the update ($code)"

# The new program, started by the old one.
x_wait_window "$TITLE" 120 >/dev/null || fail "no window of the new program within 120 s"
wait_version "$new_version" 60 || fail "settings.json does not record $new_version: $(cat "$data/settings.json" 2>&1)"
mapfile -t new_pids < <(program_pids 'ZOR Ascendra.exe')
((${#new_pids[@]} >= 1)) || fail "no process runs $installed"
step "new program up (${#new_pids[@]} process)"
for p in "${new_pids[@]}"; do
  # Wine lists the Windows program's arguments after its path (and pads with empty ones).
  args="$(tr '\0' '\n' <"/proc/$p/cmdline" | sed -n '/ZOR Ascendra\.exe/,$p' | tail -n +2 | grep -v '^$')"
  [[ -z "$args" ]] || fail "the new program was started with arguments: $args"
done
cmp -s "$installed" "$work/new/$new_name" || fail "$installed is not the new program"
[[ ! -e "$data/ZOR Ascendra.new.exe" ]] || fail "ZOR Ascendra.new.exe is still there"
x_screenshot "$TITLE" "$KEEP_DIR/updated.png"
close_window "${new_pids[@]}"

# 3. The next start leaves no old program behind.
run_program "$installed"
x_wait_window "$TITLE" 120 >/dev/null || fail "no window at the next start within 120 s"
# The window opens before start-up runs.
for ((i = 0; i < 300; i++)); do
  [[ ! -e "$data/ZOR Ascendra.old.exe" && ! -e "$data/update" ]] && break
  sleep 0.1
done
[[ ! -e "$data/ZOR Ascendra.old.exe" ]] || fail "ZOR Ascendra.old.exe is still there at the next start"
[[ ! -e "$data/update" ]] || fail "the update folder is still there at the next start"
wait_version "$new_version" 10 || fail "settings.json: $(cat "$data/settings.json")"
close_window "$pid"
wait "$pid"
pid=""
step "next start: no old program left, version $new_version"
# The rebuild against the unsigned release too, from the same build folder.
wait "${rebuild_group#-}"
rebuild_code=$?
rebuild_group=""
cat "$work/rebuild-elsewhere.log"
((rebuild_code == 0)) || fail "the rebuild elsewhere failed (above)"
verify "$work/rebuild-again.log" "$again_program" ||
  fail "verify-release.sh finds the unsigned program is not the rebuild: $(cat "$work/rebuild-again.log")"
grep -q "^verify-release: match: ZORAscendra-$old_version.exe is unsigned and byte for byte the rebuild" \
  "$work/rebuild-again.log" || fail "verify-release.sh: $(cat "$work/rebuild-again.log")"
step "verify-release.sh: the signed and the unsigned release match"
# Every update check of the four runs found what it looked for.
[[ ! -e "$data/update.log" ]] || fail "the update checks logged errors"
grep -E "players' program|goal" "$work/new.log"
echo "release: passed; screenshots in $KEEP_DIR"
