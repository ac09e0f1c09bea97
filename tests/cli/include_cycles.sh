#!/usr/bin/env bash
# No two parts of the source include each other, directly or around a loop.
# A part is a header with its source file (x.h and x.cpp), so x.cpp using y.h
# while y.h or y.cpp uses x.h is a loop: neither can be understood, tested or
# moved without the other. Every loop found is printed with its members.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
src="$2/src"
edges=$(cd "$src" && grep -rnoE '^#include "[a-z_]+(/[a-z_]+)?/[a-z0-9_]+\.h"' --include='*.h' --include='*.cpp' . |
  sed -E 's/^\.\/([^:]*)\.(h|cpp):[0-9]+:#include "([^"]*)\.h"$/\1 \3/' | awk '$1 != $2' | sort -u)
if [[ -z $edges ]]; then
  echo "FAIL: no includes found under $src"
  exit 1
fi
# tsort orders the parts and names the members of every loop on its way.
loops=$(tsort <<<"$edges" 2>&1 >/dev/null | sed -nE 's/^tsort: ([^:-][^:]*)$/\1/p; /input contains a loop/s/.*/--/p')
if [[ -n $loops ]]; then
  echo "FAIL: include loops (each list between -- is one loop):"
  echo "$loops"
  exit 1
fi
echo "no include loops"
