#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds the consumer program
# against it twice, with find_package and with pkg-config, and runs both.
set -euo pipefail
build=$1 source=$2 work=$3 compiler=$4
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for program in zeph-demo zeph-image; do test -x "$work/prefix/bin/$program"; done
test -f "$work/prefix/share/man/man1/zeph-image.1"
test -f "$work/prefix/share/bash-completion/completions/zeph-image"
printf ' 3.49871E+01\n34.987    -0.3\na-textio:1511 explicit raise\n' > "$work/expected"

cmake -S "$source" -B "$work/by-package" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_PREFIX_PATH="$work/prefix" > "$work/configure.log"
cmake --build "$work/by-package" > "$work/build.log"
"$work/by-package/consumer" > "$work/by-package.out"
cmp "$work/expected" "$work/by-package.out"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
"$compiler" -std=c++20 "$source/main.cpp" $(pkg-config --cflags --libs zeph) -o "$work/by-pkg-config"
"$work/by-pkg-config" > "$work/by-pkg-config.out"
cmp "$work/expected" "$work/by-pkg-config.out"
echo "consumer built by find_package and by pkg-config: output matches"
