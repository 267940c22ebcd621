#!/usr/bin/env bash
# Makes a Windows release: the players' program (a distribution build, stripped, its debug
# information kept aside) and the update site that announces it, signed with the release key.
#
#   scripts/release.sh --dosbox DIR --dosbox-source TEXT --digest-table FILE --key KEY.pem --out DIR [options]
#
#   --dosbox DIR|ARCHIVE  the Windows DOSBox Staging release: its folder or, best, its archive (.zip)
#   --digest-table FILE   the accepted 2.22 digests, written by zor_digest_table from a genuine copy
#   --key KEY.pem         the private release key; the program carries its public half
#   --out DIR             where the release goes (BUILDINFO.txt too); empty or not there yet
#   --version V           the launcher's version (default: the project's)
#   --hall-version V      the version of the Hall release made of the DOS programs
#                         (default: the one the launcher carries, BUILTIN_DOS_VERSION)
#   --site HOST, --update-base URL, --game-server HOST:PORT
#                         the built-in web site, update server and game server (default: the build's)
#   --dosbox-source TEXT  which DOSBox Staging release --dosbox is and where its source is, for
#                         the notices (e.g. "DOSBox Staging 0.83.0, source: URL")
#   --build-dir DIR       the Windows build folder (default: build/release-windows); zor-publish
#                         builds in DIR-host. Never one of the presets' folders.
#   --sign-cert FILE      the code-signing certificate: a PKCS#12 file (.p12, .pfx) holding the
#                         key, or with --sign-key a PEM certificate (its chain after it)
#   --sign-key KEY        the private key of a PEM --sign-cert: a PEM file, or with
#                         --sign-pkcs11-module the key's PKCS#11 URI ("pkcs11:token=...;object=...")
#   --sign-pkcs11-module FILE
#                         the PKCS#11 module of the hardware token or cloud signing service that
#                         holds the key (OpenSSL's pkcs11 engine loads it)
#   --sign-pass FILE      a file holding the password of the PKCS#12 file or of the key, or the
#                         token's PIN
#   --timestamp URL       the RFC 3161 timestamp server that dates the signature, so it outlives
#                         the certificate; a release for players refuses to sign without one
#   --no-timestamp        sign without a timestamp all the same: the signature stops being
#                         trusted when the certificate expires
#   --dosbox-source-archive FILE
#                         DOSBox Staging's source that --dosbox was built from: its source
#                         tarball with any patch applied, or the tarball and then the patch (the
#                         option once for each); published in site/ and named with its SHA-256
#                         in the notices. A release for players refuses to go without it.
#   --test-release        a release for the project's tests, never for players: it may be
#                         signed without a timestamp and go without DOSBox Staging's source
#
# Writes OUT/ZORAscendra-V.exe (the program players download), OUT/NOTICES.txt (the notices of
# what it carries, which it carries too), OUT/debug/ (its debug information, not for players)
# and OUT/site/ (copy it to the web server's download folder: the update site, NOTICES.txt
# and DOSBox Staging's source, which the program's "About" says are on the download page).
# The one time the program holds is the commit's (SOURCE_DATE_EPOCH when set), so the same
# commit and inputs give the same unsigned program.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  sed -n '2,46p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
die() {
  echo "release: $*" >&2
  exit 1
}

dosbox="" table="" key="" out="" version="" hall_version="" site="" update_base="" game_server=""
dosbox_source="" sign_cert="" sign_key="" sign_pkcs11="" sign_pass="" timestamp="" no_timestamp="" test_release=""
source_archives=()
build_dir="$REPO_ROOT/build/release-windows"
while (($#)); do
  case "$1" in
    --no-timestamp) no_timestamp=1 && shift && continue ;;
    --test-release) test_release=1 && shift && continue ;;
  esac
  [[ $# -ge 2 ]] || usage
  case "$1" in
    --dosbox) dosbox="$2" ;;
    --digest-table) table="$2" ;;
    --key) key="$2" ;;
    --out) out="$2" ;;
    --version) version="$2" ;;
    --hall-version) hall_version="$2" ;;
    --site) site="$2" ;;
    --update-base) update_base="$2" ;;
    --game-server) game_server="$2" ;;
    --build-dir) build_dir="$2" ;;
    --dosbox-source) dosbox_source="$2" ;;
    --sign-cert) sign_cert="$2" ;;
    --sign-key) sign_key="$2" ;;
    --sign-pass) sign_pass="$2" ;;
    --sign-pkcs11-module) sign_pkcs11="$2" ;;
    --timestamp) timestamp="$2" ;;
    --dosbox-source-archive) source_archives+=("$2") ;;
    *) usage ;;
  esac
  shift 2
done
[[ -n "$dosbox" && -n "$table" && -n "$key" && -n "$out" && -n "$dosbox_source" ]] || usage
[[ -f "$dosbox" || -f "$dosbox/dosbox.exe" ]] || die "$dosbox is no archive and holds no dosbox.exe"
[[ -f "$table" ]] || die "no digest table $table"
[[ -f "$key" ]] || die "no key $key"
# A key on a token is named by its URI, not by a file.
for file in "$sign_cert" "${sign_key:+${sign_pkcs11:-$sign_key}}" "$sign_pass"; do
  [[ -z "$file" || -f "$file" ]] || die "no file $file"
done
[[ -n "$sign_cert" || (-z "$sign_key$sign_pkcs11$sign_pass$timestamp$no_timestamp") ]] ||
  die "--sign-key, --sign-pkcs11-module, --sign-pass, --timestamp and --no-timestamp go with --sign-cert"
[[ -z "$sign_pkcs11" || "$sign_key" == pkcs11:* ]] ||
  die "--sign-pkcs11-module takes the key as its PKCS#11 URI: --sign-key \"pkcs11:token=...;object=...\""
[[ -z "$timestamp" || -z "$no_timestamp" ]] || die "--timestamp and --no-timestamp: give one of them"
if [[ -n "$sign_cert" && -z "$timestamp" && -z "$no_timestamp$test_release" ]]; then
  die "a signature without a timestamp stops being trusted when the certificate expires:" \
      "give --timestamp URL (an RFC 3161 server, e.g. the one of the certificate's issuer)," \
      "or --no-timestamp to sign without one all the same"
fi
# DOSBox Staging is under the GPL: the release carries the source its payload was built from,
# and the notices name each file of it by its SHA-256, so a player can tell it is that source.
if ((${#source_archives[@]} == 0)) && [[ -z "$test_release" ]]; then
  die "a release for players carries DOSBox Staging's source, which its licence asks for:" \
      "give --dosbox-source-archive FILE, the source tarball --dosbox was built from (with any" \
      "patch applied, or the tarball and then the patch, the option once for each)"
fi
source_names=() source_sha256s=()
for file in "${source_archives[@]}"; do
  [[ -f "$file" ]] || die "no DOSBox Staging source $file"
  name="$(basename "$file")"
  [[ "$name" =~ ^[A-Za-z0-9_-][A-Za-z0-9._-]*$ ]] ||
    die "$name: a file of the download page is named with A-Z a-z 0-9 . _ - only, not beginning with a dot"
  [[ "$name" != NOTICES.txt && "$name" != launcher.* && "$name" != release && "$name" != ZORAscendra-*.exe ]] ||
    die "$name is the name of another file of the download page"
  [[ " ${source_names[*]} " != *" $name "* ]] || die "two DOSBox Staging source files named $name"
  source_names+=("$name")
  source_sha256s+=("$(sha256sum "$file" | cut -d' ' -f1)")
done
# A SHA-256 the note gives must be one of these files'; a file the note does not name by its
# SHA-256 is added to it (so a note that names them all is taken as it is).
while read -r digest; do
  [[ " ${source_sha256s[*]} " == *" ${digest,,} "* ]] ||
    die "--dosbox-source names the SHA-256 $digest, which no --dosbox-source-archive file has" \
        "(${source_names[*]:-none given})"
done < <(grep -oiE '[0-9a-f]+' <<<"$dosbox_source" | awk 'length($0) == 64')
unnamed=()
for i in "${!source_names[@]}"; do
  grep -qiF "${source_sha256s[i]}" <<<"$dosbox_source" || unnamed+=("${source_names[i]} (SHA-256 ${source_sha256s[i]})")
done
if ((${#unnamed[@]})); then
  dosbox_source="${dosbox_source%.}. Its source, beside the program on the download page: $(printf '%s, ' "${unnamed[@]}")"
  dosbox_source="${dosbox_source%, }"
fi
echo "release: the notices say of DOSBox Staging: $dosbox_source"
# The commit's time, written where the program file must hold one.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git -C "$REPO_ROOT" log -1 --format=%ct 2>/dev/null)" ||
    die "not a git checkout: give the commit's time as SOURCE_DATE_EPOCH"
fi
[[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH \"$SOURCE_DATE_EPOCH\" is not a number of seconds"
if [[ -e "$out" ]] && [[ -n "$(ls -A "$out")" ]]; then
  die "$out is not empty"
fi
dosbox="$(realpath "$dosbox")" table="$(realpath "$table")" key="$(realpath "$key")"
out="$(realpath -m "$out")" build_dir="$(realpath -m "$build_dir")"
for preset_dir in $(sed -n 's#.*"binaryDir": "${sourceDir}/\(.*\)".*#\1#p' "$REPO_ROOT/CMakePresets.json"); do
  [[ "$build_dir" != "$REPO_ROOT/$preset_dir" && "$build_dir-host" != "$REPO_ROOT/$preset_dir" ]] ||
    die "$build_dir (or $build_dir-host) is the build folder of a preset"
done
mkdir -p "$out" "$build_dir"
if [[ -z "$hall_version" ]]; then
  hall_version="$(sed -n 's/.*BUILTIN_DOS_VERSION = "\(.*\)";.*/\1/p' "$REPO_ROOT/src/core/dos_programs.hpp")"
  [[ -n "$hall_version" ]] || die "no BUILTIN_DOS_VERSION in src/core/dos_programs.hpp"
fi
source "$REPO_ROOT/scripts/env.sh"

# zor-publish runs here, so it is built for this machine.
host="$build_dir-host"
echo "release: zor-publish in $host"
bash "$REPO_ROOT/scripts/host-tools.sh" "$host" zor_publish || die "building zor-publish failed"
publish="$host/bin/zor-publish"

# The public key file, rewritten only when it changes: the build depends on it.
"$publish" key-text --key "$key" >"$build_dir/release-key.txt.new" || die "zor-publish key-text failed"
if cmp -s "$build_dir/release-key.txt.new" "$build_dir/release-key.txt"; then
  rm "$build_dir/release-key.txt.new"
else
  mv "$build_dir/release-key.txt.new" "$build_dir/release-key.txt"
fi

echo "release: Windows build in $build_dir"
SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" bash "$REPO_ROOT/scripts/release-program.sh" "$build_dir" \
  --dosbox "$dosbox" --dosbox-source "$dosbox_source" --digest-table "$table" \
  --key-text "$build_dir/release-key.txt" --version "$version" --site "$site" \
  --update-base "$update_base" --game-server "$game_server" || die "building the program failed"

built="$build_dir/bin/zor-ascendra.exe"
version="$(sed -n 's/.*LAUNCHER_VERSION = "\(.*\)";.*/\1/p' "$build_dir/src/core/build_constants.cpp")"
[[ -n "$version" ]] || die "no LAUNCHER_VERSION in $build_dir/src/core/build_constants.cpp"
program="$out/ZORAscendra-$version.exe"
cp "$built" "$program"
mkdir -p "$out/debug"
cp "$built.debug" "$out/debug/"
notices="$(sed -n 's/^set(ZOR_NOTICES_NAME "\(.*\)")$/\1/p' "$REPO_ROOT/cmake/ZorNotices.cmake")"
[[ -n "$notices" && -f "$build_dir/src/main/$notices" ]] || die "the build made no notices file"
cp "$build_dir/src/main/$notices" "$out/$notices"
for i in "${!source_names[@]}"; do
  grep -qiF "${source_sha256s[i]}" "$out/$notices" ||
    die "the notices do not name ${source_names[i]} by its SHA-256 ${source_sha256s[i]}"
done
unsigned_sha256="$(sha256sum "$program" | cut -d' ' -f1)"
# What a rebuilder needs: the same commit and inputs give the same unsigned program on any
# machine with the same tools, and scripts/verify-release.sh checks a program against it.
cp "$build_dir/BUILDINFO.txt" "$out/BUILDINFO.txt"
if grep -qx "uncommitted-changes: yes" "$out/BUILDINFO.txt"; then
  echo "release: note: the checkout has changes not committed: no rebuild of" \
       "$(sed -n 's/^commit: //p' "$out/BUILDINFO.txt") gives this program"
fi

# Signed before the update site is laid out: the launcher manifest gives the signed file's size
# and digest. Passwords travel in files only, never on a command line.
site_url="https://$(sed -n 's/.*std::string_view SITE = "\(.*\)";.*/\1/p' "$build_dir/src/core/build_constants.cpp")/"
if [[ -n "$sign_cert" ]]; then
  signing=(osslsigncode sign -h sha256 -n "Grimholt Ascendra" -i "$site_url")
  if [[ -n "$sign_pkcs11" ]]; then
    signing+=(-pkcs11module "$sign_pkcs11" -certs "$sign_cert" -key "$sign_key")
  elif [[ -n "$sign_key" ]]; then
    signing+=(-certs "$sign_cert" -key "$sign_key")
  else
    signing+=(-pkcs12 "$sign_cert")
  fi
  [[ -z "$sign_pass" ]] || signing+=(-readpass "$sign_pass")
  [[ -z "$timestamp" ]] || signing+=(-ts "$timestamp")
  rm -f "$program.signed"
  "${signing[@]}" -in "$program" -out "$program.signed" >"$build_dir/sign.log" 2>&1 ||
    { cat "$build_dir/sign.log" >&2; rm -f "$program.signed"; die "signing the program failed"; }
  mv "$program.signed" "$program"
  if [[ -n "$timestamp" ]]; then
    echo "release: signed with $(basename "$sign_cert"), timestamped by $timestamp"
  else
    echo "release: signed with $(basename "$sign_cert") without a timestamp: the signature stops being" \
         "trusted when the certificate expires${test_release:+ (a test release)}"
  fi
else
  echo "release: no --sign-cert: the program is unsigned (Windows warns players of unsigned programs)"
fi

dos="$build_dir/dos/files"
"$publish" launcher --key "$key" --version "$version" --out "$out/site" "windows=$program" ||
  die "zor-publish launcher failed"
"$publish" hall --key "$key" --version "$hall_version" --out "$out/site" \
  "$dos/ZOR.COM" "$dos/HALL.DAX" "$dos/ZORSETUP.COM" || die "zor-publish hall failed"
# The download page carries what the program's "About" says is there: the notices, and DOSBox
# Staging's source, each beside the program.
for i in "${!source_archives[@]}"; do
  [[ ! -e "$out/site/${source_names[i]}" ]] || die "${source_names[i]} is the name of another file of the download page"
  cp "${source_archives[i]}" "$out/site/${source_names[i]}"
done
cp "$out/$notices" "$out/site/$notices"

# The size players download, against the goal: about 15 MB in all, of which the payload of
# DOSBox Staging 0.83.0 (dosbox.exe 24,577,024 bytes) takes 9,319,771.
size_of() { stat -c %s "$1"; }
mb() { awk -v n="$1" 'BEGIN { printf "%.1f MB", n / 1e6 }'; }
program_size=$(size_of "$program")
payload_size=$(size_of "$build_dir/src/main/payload.zip")
dosbox_size=$(size_of "$(sed -n 's/^ZOR_DOSBOX_DIR:[A-Z]*=//p' "$build_dir/CMakeCache.txt")/dosbox.exe")
rest=$((program_size - payload_size))
goal=15000000 goal_payload=9319771
echo "release: $program"
echo "release: the players' program is $program_size bytes ($(mb "$program_size")):" \
     "payload $payload_size ($(mb "$payload_size"), its dosbox.exe $(mb "$dosbox_size") unpacked)," \
     "the launcher itself $rest ($(mb "$rest"))"
if ((program_size <= goal)); then
  echo "release: within the goal of $(mb $goal)"
elif ((rest <= goal - goal_payload)); then
  echo "release: over the goal of $(mb $goal) by $(mb $((program_size - goal))), all of it payload:" \
       "this DOSBox packs to $(mb "$payload_size") where 0.83.0's release packs to $(mb $goal_payload)"
else
  echo "release: over the goal of $(mb $goal): the launcher itself is $(mb "$rest")," \
       "over its $(mb $((goal - goal_payload))) share"
fi
echo "release: SHA-256 of the unsigned program $unsigned_sha256"
[[ -z "$sign_cert" ]] || echo "release: SHA-256 of the signed program $(sha256sum "$program" | cut -d' ' -f1)"
echo "release: notices in $out/$notices (the payload carries them too)"
echo "release: build information in $out/BUILDINFO.txt (scripts/verify-release.sh rebuilds a program from it)"
echo "release: debug information in $out/debug/ ($(mb "$(size_of "$built.debug")")), not for players"
echo "release: update site $out/site (launcher $version, Hall programs $hall_version)," \
     "with $notices and DOSBox Staging's source: ${source_names[*]:-none, a test release}"
