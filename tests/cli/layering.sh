#!/usr/bin/env bash
# The source tree is layered the way the build links it: a file of a library
# under src/ includes only headers of that library and of the libraries it
# links, directly or through them (the vurix_module lines of src/CMakeLists.txt
# are the one list). The program's entry files (app/main*.cpp) see every
# library; a main.cpp elsewhere sees what its own library sees.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
src="$2/src"
cmake_file="$src/CMakeLists.txt"

# "vurix_name dir dep dep ..." per library, continuation lines joined.
modules=$(awk '
  /^[ \t]*vurix_module\(/ { line = $0; open = 1 }
  open && !/^[ \t]*vurix_module\(/ { line = line " " $0 }
  open && /\)/ { open = 0; print line }
' "$cmake_file" | sed -E 's/^[ \t]*vurix_module\(//; s/\).*//; s/\$\{CMAKE_CURRENT_SOURCE_DIR\}\///')

declare -A dir_of deps_of lib_of_dir
while read -r name dir rest; do
  [[ -n ${name:-} ]] || continue
  dir_of[$name]=$dir
  lib_of_dir[$dir]=$name
  deps=""
  for d in $rest; do [[ $d == vurix_* ]] && deps+=" $d"; done
  deps_of[$name]=$deps
done <<<"$modules"

if ((${#dir_of[@]} < 5)); then
  echo "FAIL: could not read the libraries from $cmake_file"
  exit 1
fi

# The folders a library may include: its own and those of its closure.
allowed_dirs() {
  local -A seen=()
  local todo=("$1") lib
  while ((${#todo[@]})); do
    lib=${todo[0]}
    todo=("${todo[@]:1}")
    [[ -n ${seen[$lib]:-} ]] && continue
    seen[$lib]=1
    for d in ${deps_of[$lib]:-}; do todo+=("$d"); done
  done
  for lib in "${!seen[@]}"; do [[ -n ${dir_of[$lib]:-} ]] && echo "${dir_of[$lib]}"; done
}

every_dir=" ${dir_of[*]} "
failures=0
for dir in "${dir_of[@]}"; do
  lib=${lib_of_dir[$dir]}
  allowed=" $(allowed_dirs "$lib" | tr '\n' ' ') "
  for file in "$src/$dir"/*.h "$src/$dir"/*.cpp; do
    [[ -f $file ]] || continue
    own=$allowed
    if [[ $dir == app && $(basename "$file") == main*.cpp ]]; then own=$every_dir; fi
    while IFS=: read -r line text; do
      # The folder of the header: net/proto/x.h is net/proto's, net/x.h net's.
      target=$(sed -E 's/^#include "([^"]*)\/[^\/"]*".*/\1/' <<<"$text")
      if [[ $own != *" $target "* ]]; then
        echo "FAIL: ${file#"$2"/}:$line includes $target/ from $dir/ (${lib} links:${deps_of[$lib]})"
        failures=$((failures + 1))
      fi
    done < <(grep -nE '^#include "[a-z_]+(/[a-z_]+)?/[a-z0-9_]+\.h"' "$file")
  done
done
((failures == 0)) && echo "layering ok"
exit $((failures > 0))
