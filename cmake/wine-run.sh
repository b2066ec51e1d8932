#!/usr/bin/env bash
# Runs a Windows executable under Wine. The test driver sets WINEPREFIX to a throw-away folder.
export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d /tmp/omf-wine.XXXXXX)
  export WINEPREFIX
fi
exec /usr/lib/wine/wine64 "$@"
