#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The order, bottom to top, is the one
# in which the folders may depend on each other; the programs' own main files stand above all.
set -euo pipefail
src=${1:?usage: check_includes.sh SRC_DIR}
layers=(core matrix analysis results files large app qt_common windows chart)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  folder=${layers[i]}
  allowed="${layers[*]:0:i+1}"
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    [ "$(basename "$file")" = start.cpp ] && continue  # the desktop program's main
    if [[ " $allowed " != *" $included "* ]]; then
      echo "$line: $folder may include only: $allowed" >&2
      status=1
    fi
  done < <(grep -rnE '#include "[a-z_]+/' "$src/$folder" || true)
done
exit $status
