#!/usr/bin/env bash
# The source tree is layered: a folder under src/ includes only itself and the
# folders below it. Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
src="$2/src"
# Lowest first; each folder may include the ones listed before it.
order=(base sim times console platform render ui net server app)
failures=0
for ((i = 0; i < ${#order[@]}; i++)); do
  dir=${order[i]}
  [[ -d $src/$dir ]] || continue
  allowed=" ${order[*]:0:i+1} "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$text")
    if [[ $allowed != *" $target "* ]]; then
      echo "FAIL: ${file#"$2"/}:$line includes $target/ from $dir/"
      failures=$((failures + 1))
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "$src/$dir")
done
((failures == 0)) && echo "layering ok"
exit $((failures > 0))
