#!/usr/bin/env bash
# Builds the consumer program three ways and runs each: against the
# installed package with find_package and with pkg-config's flags alone,
# and from a parent project that adds the source tree as a subdirectory.
# None of them sets a language level; all use -Wconversion -Werror.
set -euo pipefail
# A cross build passes its toolchain file (for the parent project, which
# builds the library) and its emulator (to run what was built).
build=$1 source=$2 work=$3 compiler=$4 zeph_source=$5 toolchain=${6:-}
shift $(($# < 6 ? $# : 6))
emulator=("$@")
parent_options=()
if [ -n "$toolchain" ]; then parent_options=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"); fi
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for program in zeph-demo zeph-image; do test -x "$work/prefix/bin/$program"; done
# Only the public headers are installed; the records and raise stay private.
installed=$(cd "$work/prefix/include" && find . -type f | sort | tr '\n' ' ')
public="./zeph/api.hpp ./zeph/failure.hpp ./zeph/fault_scope.hpp ./zeph/image.hpp ./zeph/library.hpp ./zeph/real_io.hpp ./zeph/text_io.hpp ./zeph/version.hpp ./zeph/zeph.hpp "
if [ "$installed" != "$public" ]; then
  echo "installed headers: $installed" >&2
  exit 1
fi
test -f "$work/prefix/share/man/man1/zeph-image.1"
test -f "$work/prefix/share/bash-completion/completions/zeph-image"
printf ' 3.49871E+01\n34.987    -0.3\n1.50\nAft 300 outside 0 .. 255\n' > "$work/expected"

cmake -S "$source" -B "$work/by-package" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_PREFIX_PATH="$work/prefix" > "$work/configure.log"
cmake --build "$work/by-package" > "$work/build.log"
"${emulator[@]}" "$work/by-package/consumer" > "$work/by-package.out"
cmp "$work/expected" "$work/by-package.out"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
"$compiler" -Wall -Wextra -Wconversion -Werror "$source/main.cpp" $(pkg-config --cflags --libs zeph) \
  -o "$work/by-pkg-config"
"${emulator[@]}" "$work/by-pkg-config" > "$work/by-pkg-config.out"
cmp "$work/expected" "$work/by-pkg-config.out"

cmake -S "$source/parent" -B "$work/parent" -DCMAKE_CXX_COMPILER="$compiler" -DZEPH_SOURCE_DIR="$zeph_source" \
  "${parent_options[@]}" > "$work/parent-configure.log"
if grep -q zeph_test_support "$work/parent/Makefile" "$work/parent/build.ninja" 2>/dev/null ||
  [ -d "$work/parent/zeph/tests" ]; then
  echo "the library built its tests inside the parent" >&2
  exit 1
fi
cmake --build "$work/parent" --target consumer zeph-demo -j3 > "$work/parent-build.log"
test -x "$work/parent/parent-bin/zeph-demo"  # the library's programs follow the parent's folder
"${emulator[@]}" "$work/parent/parent-bin/consumer" > "$work/parent.out"
cmp "$work/expected" "$work/parent.out"
echo "consumer built by find_package, by pkg-config and as a parent project: output matches"
