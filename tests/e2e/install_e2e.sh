#!/usr/bin/env bash
# The install rules: an install under a fresh prefix holds the three programs
# in its bin folder, executable, and nothing else (no simulators, tests or
# libraries).
set -euo pipefail
build=${VQD_BIN_DIR:?}/..
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')
expected="./bin/T47_mem ./bin/VQD_en ./bin/Velquard "
[[ $installed == "$expected" ]] || { echo "FAIL: installed '$installed'"; echo "0 passed, 1 failed"; exit 1; }
for program in T47_mem VQD_en Velquard; do
  [[ -x $prefix/bin/$program ]] || { echo "FAIL: $program cannot run"; echo "0 passed, 1 failed"; exit 1; }
done
echo "2 passed, 0 failed"
