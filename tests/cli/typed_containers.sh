#!/usr/bin/env bash
# Outside base, code keeps its arrays and queues in the typed faces (Array<T>,
# Queue<T>): the untyped DynArray and RingQueue, with their element sizes and
# void pointers, are base's own storage. Every use found elsewhere is printed.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
src="$2/src"
[[ -d $src/base ]] || { echo "FAIL: no source tree at $src"; exit 1; }
found=$(cd "$src" && grep -rnE '\b(DynArray|RingQueue)\b|\b(dynarray|ringqueue)_[a-z_]+\b' \
  --include='*.h' --include='*.cpp' . | grep -v '^\./base/')
if [[ -n $found ]]; then
  echo "FAIL: untyped containers outside base/ (use Array<T> or Queue<T>, see docs/containers.md):"
  echo "$found"
  exit 1
fi
echo "typed containers ok"
