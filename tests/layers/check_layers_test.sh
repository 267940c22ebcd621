#!/usr/bin/env bash
# The layer check against every way of spelling an include that the compiler accepts: each case is
# a small src/ tree of one offending file beside a legal one; the check must fail and name the
# offending file, and only it. The last case is a tree that must pass.
#   check_layers_test.sh CMAKE CHECK_SCRIPT
set -uo pipefail
CMAKE="$1" CHECK="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A file every tree carries: downward, system and same-layer includes that must never be named.
legal_file="ui/screen.cpp"
legal_text='#include "ui/screen.hpp"
#include <vector>
#include "app/launcher.hpp"
#include "look/theme.hpp"
#include "platform/result.hpp"
'

# name | offending file | its text (printf: \n, \t and \\ as written) | what its line must say
cases=(
  'angle brackets|core/settings.cpp|#include <ui/app.hpp>\n|from core to ui'
  'relative path up and over|core/settings.cpp|#include "../ui/app.hpp"\n|from core to ui'
  'relative path through a layer|core/settings.cpp|#include "core/../ui/app.hpp"\n|from core to ui'
  'dot path found from the include root|core/settings.cpp|#include "./ui/app.hpp"\n|from core to ui'
  'indented with spaces|core/settings.cpp|#if 1\n    #include "ui/app.hpp"\n#endif\n|from core to ui'
  'indented with a tab|core/settings.cpp|\t#include "ui/app.hpp"\n|from core to ui'
  'spaces after the hash|core/settings.cpp|#  include "ui/app.hpp"\n|from core to ui'
  'a comment after the hash|core/settings.cpp|#/* x */include "ui/app.hpp"\n|from core to ui'
  'a line continued after the hash|core/settings.cpp|#\\\ninclude "ui/app.hpp"\n|from core to ui'
  'digraph hash|core/settings.cpp|%%:include "ui/app.hpp"\n|from core to ui'
  'no space before the name|core/settings.cpp|#include"ui/app.hpp"\n|from core to ui'
  'include_next|core/settings.cpp|#include_next <ui/app.hpp>\n|from core to ui'
  'in an .inc file|core/assets/table.inc|#include "ui/app.hpp"\n|from core to ui'
  'in a .h file|core/table.h|#include "ui/app.hpp"\n|from core to ui'
  'in a configured .in file|core/constants.cpp.in|#include "ui/app.hpp"\n|from core to ui'
  'in assembly|core/blob.S|#include "ui/app.hpp"\n|from core to ui'
  'a header named by a macro|core/settings.cpp|#define HEADER "ui/app.hpp"\n#include HEADER\n|names no header'
  'sideways between siblings|game/repair.cpp|#include "update/manifest.hpp"\n|from game to update'
  'core into look|core/settings.cpp|#include "look/theme.hpp"\n|from core to look'
  'look into core|look/theme.cpp|#include "core/settings.hpp"\n|from look to core'
  'win32 body from core|core/paths.cpp|#include "platform/win32/wide.hpp"\n|reaches into platform/win32'
  'posix body from main, relative|main/main.cpp|#include "../platform/posix/fd.hpp"\n|reaches into platform/posix'
  'a folder with no layer|tools/helper.cpp|#include <vector>\n|has no layer'
)

# The tree that must pass: downward includes in every spelling, system and third-party headers,
# relative includes within a layer, the bodies within platform, and a relative path that leaves src/.
passing=(
  'ui/app.cpp|#include "ui/app.hpp"\n  #  include <look/theme.hpp>\n#include "screen.hpp"\n#include "../ui/widgets.hpp"\n#include <core/settings.hpp>\n'
  'ui/glfw_window.cpp|#include <GLFW/glfw3.h>\n#include <imgui.h>\n#include <fmt/format.h>\n#include <zip.h>\n#include <vector>\n'
  'look/theme.cpp|#include "platform/result.hpp"\n#include <imgui.h>\n'
  'core/settings.cpp|#include "platform/result.hpp"\n#include "../../third_party/ui/x.hpp"\n// #include "ui/app.hpp" is what the check reads only at the start of a line\n'
  'core/assets/pixels.inc|#include "../settings.hpp"\n'
  'platform/posix/files.cpp|#include "platform/posix/fd.hpp"\n#include "../win32/wide.hpp"\n#include <unistd.h>\n'
  'platform/win32/files.cpp|#include <windows.h>\n#include "platform/result.hpp"\n'
  'main/main.cpp|#include "ui/app.hpp"\n#include "platform/main_arguments.hpp"\n'
  'main/program_file.rc.in|#include <winver.h>\n'
  'app/launcher.cpp|#include "game/repair.hpp"\n#include "update/client.hpp"\n'
)

write() { # tree, relative path, printf text
  mkdir -p "$(dirname "$1/src/$2")"
  printf "$3" >"$1/src/$2"
}

failures=0
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name file text expected <<<"$entry"
  n=$((n + 1))
  tree="$work/case$n"
  write "$tree" "$legal_file" "$legal_text"
  write "$tree" "$file" "$text"
  out="$("$CMAKE" -DSOURCE_DIR="$tree/src" -P "$CHECK" 2>&1)"
  rc=$?
  if [[ $rc == 0 ]]; then
    echo "FAIL $name: the check passed $file"
    failures=$((failures + 1))
  elif ! grep -F "  $file: " <<<"$out" | grep -F "$expected" >/dev/null; then
    echo "FAIL $name: the check failed without naming $file and saying \"$expected\":"
    echo "$out"
    failures=$((failures + 1))
  elif grep -qF "$legal_file" <<<"$out"; then
    echo "FAIL $name: the check named the legal $legal_file:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done

tree="$work/passing"
write "$tree" "$legal_file" "$legal_text"
for entry in "${passing[@]}"; do
  IFS='|' read -r file text <<<"$entry"
  write "$tree" "$file" "$text"
done
if out="$("$CMAKE" -DSOURCE_DIR="$tree/src" -P "$CHECK" 2>&1)"; then
  echo "ok   legal includes pass"
else
  echo "FAIL legal includes were refused:"
  echo "$out"
  failures=$((failures + 1))
fi

exit $((failures > 0))
