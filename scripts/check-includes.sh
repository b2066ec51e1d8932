#!/usr/bin/env bash
# check-includes.sh FOLDER...: fails when a source file under FOLDER spells an include with "../"
# or as an absolute path. Each library reaches headers only through its include roots; such a
# spelling would bypass them and let a layer include one above it unnoticed.
set -euo pipefail
status=0
for folder in "$@"; do
  if grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' \
      '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\.\./|\./\.\./|/|[A-Za-z]:[\\/])' "$folder"; then
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "includes: no relative climb, no absolute path"
exit "$status"
