#!/usr/bin/env bash
# The install rules: an install under a fresh prefix holds the three programs
# in its bin folder, executable, and nothing else (no simulators, tests or
# libraries). Run as root it gives both editions of the service tool the right
# to bind ports below 1024 (for 186 and 187), and the alibi memory reader
# nothing; run as an ordinary user it installs all the same and says in one
# line what an administrator runs to give that right.
set -euo pipefail
build=${VQD_BIN_DIR:?}/..
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; echo "0 passed, 1 failed"; exit 1; }
cmake --install "$build" --prefix "$prefix/root" > "$prefix/root.log" 2>&1 || fail "install: $(cat "$prefix/root.log")"
installed=$(cd "$prefix/root" && find . ! -type d | sort | tr '\n' ' ')
expected="./bin/T47_mem ./bin/VQD_en ./bin/Velquard "
[[ $installed == "$expected" ]] || fail "installed '$installed'"
for program in T47_mem VQD_en Velquard; do
  [[ -x $prefix/root/bin/$program ]] || fail "$program cannot run"
done
passed=2
if [[ $(id -u) == 0 ]]; then
  rights=$(cd "$prefix/root/bin" && getcap T47_mem VQD_en Velquard | sort | tr '\n' ' ')
  [[ $rights == "VQD_en cap_net_bind_service=ep Velquard cap_net_bind_service=ep " ]] \
    || fail "rights after the install: '$rights'"
  ! grep -q "setcap" "$prefix/root.log" || fail "the install asked for setcap though it set it: $(cat "$prefix/root.log")"

  # As an ordinary user, into a folder of that user's own.
  chmod 755 "$prefix"
  mkdir "$prefix/user"
  chown 65534:65534 "$prefix/user"
  # A user installs from a build of their own; this build is root's, so the
  # one file the install writes into it (its manifest) is made the user's.
  touch "$prefix/manifest"
  chown 65534:65534 "$prefix/manifest"
  unshare -m --propagation private sh -c 'mount --bind "$0" "$1/install_manifest.txt" && shift && exec "$@"' \
    "$prefix/manifest" "$build" setpriv --reuid=65534 --regid=65534 --clear-groups \
    cmake --install "$build" --prefix "$prefix/user" > "$prefix/user.log" 2>&1 \
    || fail "install as an ordinary user: $(cat "$prefix/user.log")"
  rights=$(cd "$prefix/user/bin" && getcap T47_mem VQD_en Velquard)
  [[ -z $rights ]] || fail "an ordinary user's install holds rights: $rights"
  told=$(grep -F "setcap" "$prefix/user.log" || true)
  command="setcap cap_net_bind_service=+ep $prefix/user/bin/VQD_en cap_net_bind_service=+ep $prefix/user/bin/Velquard"
  [[ $(wc -l <<< "$told") == 1 && $told == *": $command" ]] \
    || fail "an ordinary user's install told: '$told'"
  passed=5
fi
echo "$passed passed, 0 failed"
