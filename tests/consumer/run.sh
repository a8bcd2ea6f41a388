#!/usr/bin/env bash
# Uses the library as its users do, and runs what they build. The static
# package (this build, installed): find_package, pkg-config alone, the
# zeph-faults module, and a user's shared library with the archive linked
# in. The shared package (the tree built again with BUILD_SHARED_LIBS):
# find_package and pkg-config, the soname, exports limited to the public
# entries, and every entry the headers declare exported. And a parent
# project adding the tree as a subdirectory: only the library unless asked.
# No build sets a language level; all use -Wconversion -Werror.
set -euo pipefail
# A cross build passes its toolchain file (for the builds of the tree) and
# its emulator (to run what was built).
build=$1 source=$2 work=$3 compiler=$4 zeph_source=$5 toolchain=${6:-}
shift $(($# < 6 ? $# : 6))
emulator=("$@")
tree_options=()
if [ -n "$toolchain" ]; then tree_options=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"); fi
warnings=(-Wall -Wextra -Wconversion -Werror)
# The build's own flags (a standard library chosen by -stdlib, say) come
# as CXXFLAGS, which CMake also takes for every configuration below.
read -r -a flags <<< "${CXXFLAGS:-}"
warnings+=("${flags[@]}")
rm -rf "$work"
mkdir -p "$work"
printf ' 3.49871E+01\n34.987    -0.3\n1.50\nAft 300 outside 0 .. 255\n' > "$work/expected"

fail() {
  echo "$*" >&2
  exit 1
}
# The defined dynamic symbols of an ELF file, mangled (readelf reads every
# machine's files).
exports() { readelf --dyn-syms -W "$1" | awk '$7 != "UND" && $5 != "LOCAL" && NF >= 8 { print $8 }' | sort -u; }
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# The installed files of the static package: exactly the public headers,
# one archive, the two pkg-config modules, the programs and their pages.
static=$work/static
cmake --install "$build" --prefix "$static" > "$work/install.log"
for program in zeph-demo zeph-image; do test -x "$static/bin/$program"; done
installed=$(cd "$static/include" && find . -type f | sort | tr '\n' ' ')
public="./zeph/api.hpp ./zeph/failure.hpp ./zeph/fault_scope.hpp ./zeph/image.hpp ./zeph/library.hpp ./zeph/real_io.hpp ./zeph/text_io.hpp ./zeph/version.hpp ./zeph/zeph.hpp "
[ "$installed" == "$public" ] || fail "installed headers: $installed"
libraries=$(cd "$static/lib" && find . -name '*.a' -o -name '*.so*' | sort | tr '\n' ' ')
[ "$libraries" == "./libzeph.a " ] || fail "installed libraries: $libraries"
test -f "$static/lib/pkgconfig/zeph.pc" && test -f "$static/lib/pkgconfig/zeph-faults.pc"
test -f "$static/share/man/man1/zeph-image.1"
# The version macros are the package's version.
version=$(sed -n 's/^#define ZEPH_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' "$static/include/zeph/version.hpp" |
  paste -sd .)
[ "$version" == "$(PKG_CONFIG_PATH="$static/lib/pkgconfig" pkg-config --modversion zeph)" ] ||
  fail "version.hpp gives $version"
test -f "$static/share/bash-completion/completions/zeph-image"

# Configures and builds the consumer against an installed package; prints
# the consumer's path.
by_package() {
  local prefix=$1 dir=$2
  cmake -S "$source" -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_PREFIX_PATH="$prefix" \
    "${tree_options[@]}" > "$dir.configure.log"
  cmake --build "$dir" > "$dir.build.log"
}
by_pkg_config() {
  local prefix=$1 program=$2 module=$3
  shift 3
  # shellcheck disable=SC2046
  PKG_CONFIG_PATH="$prefix/lib/pkgconfig" "$compiler" "${warnings[@]}" "$@" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs "$module") -o "$program"
}
run() { "${emulator[@]}" "$@"; }

by_package "$static" "$work/by-package"
run "$work/by-package/consumer" > "$work/by-package.out"
cmp "$work/expected" "$work/by-package.out"
# Where the build's compiler is not GCC (ZEPH_COMPILER_ID), linking
# zeph::faults stops the build and says why.
if [ "${ZEPH_COMPILER_ID:-GNU}" == GNU ]; then
  cmake --build "$work/by-package" --target consumer_with_faults > "$work/with-faults.log"
elif cmake --build "$work/by-package" --target consumer_with_faults > "$work/with-faults.log" 2>&1 ||
  ! grep -q "zeph::faults needs GCC" "$work/with-faults.log"; then
  fail "zeph::faults was not refused with its reason"
fi
by_pkg_config "$static" "$work/by-pkg-config" zeph "$source/main.cpp"
run "$work/by-pkg-config" > "$work/by-pkg-config.out"
cmp "$work/expected" "$work/by-pkg-config.out"

# The README's fault example needs the fault flags: with them a fault of
# the program's own code is a failure it catches, not an abort. A build by
# another compiler translates no fault: the example ends by its signal.
if [ ${#emulator[@]} -eq 0 ]; then
  by_pkg_config "$static" "$work/faults" zeph-faults "$source/faults.cpp"
  if [ "${ZEPH_COMPILER_ID:-GNU}" == GNU ]; then
    run "$work/faults" > "$work/faults.out"
    printf 'EXCEPTION_ACCESS_VIOLATION\n' | cmp - "$work/faults.out"
  else
    status=0
    run "$work/faults" > "$work/faults.out" 2>&1 || status=$?
    [ "$status" -eq 139 ] || fail "the fault example ended with $status, not by SIGSEGV"
  fi
fi

# A user's shared library with the archive in it, and a program using it.
"$compiler" "${warnings[@]}" -std=c++20 -fPIC -shared -I"$static/include" "$source/user_library.cpp" \
  -L"$static/lib" -lzeph -o "$work/libuser.so"
"$compiler" "${warnings[@]}" "$source/user_program.cpp" -L"$work" -luser -o "$work/user-program"
printf '34.987\n' > "$work/user.expected"
LD_LIBRARY_PATH="$work" run "$work/user-program" | cmp "$work/user.expected" -

# The shared package.
shared=$work/shared
cmake -S "$zeph_source" -B "$work/shared-build" -DCMAKE_CXX_COMPILER="$compiler" "${tree_options[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DZEPH_BUILD_TESTS=OFF -DZEPH_BUILD_BENCH=OFF \
  -DZEPH_BUILD_FUZZ=OFF -DZEPH_PROGRAMS=OFF -DZEPH_LTO=OFF > "$work/shared-configure.log"
cmake --build "$work/shared-build" -j3 > "$work/shared-build.log"
cmake --install "$work/shared-build" --prefix "$shared" > "$work/shared-install.log"
library=$shared/lib/libzeph.so.0
[ "$(readlink "$shared/lib/libzeph.so")" == libzeph.so.0 ] || fail "libzeph.so does not name the soname"
readelf -d "$library" | grep -q 'Library soname: \[libzeph.so.0\]' || fail "no soname libzeph.so.0"
[ ! -e "$shared/bin" ] || fail "programs installed though not built"

by_package "$shared" "$work/by-shared-package"
needed "$work/by-shared-package/consumer" | grep -qx libzeph.so.0 || fail "the consumer does not load libzeph.so.0"
run "$work/by-shared-package/consumer" > "$work/by-shared-package.out"
cmp "$work/expected" "$work/by-shared-package.out"
by_pkg_config "$shared" "$work/by-shared-pkg-config" zeph "$source/main.cpp"
needed "$work/by-shared-pkg-config" | grep -qx libzeph.so.0 || fail "pkg-config does not link libzeph.so.0"
LD_LIBRARY_PATH="$shared/lib" run "$work/by-shared-pkg-config" > "$work/by-shared-pkg-config.out"
cmp "$work/expected" "$work/by-shared-pkg-config.out"

# Exports: the public entries and the failures' type information only,
# never an internal (an anonymous namespace, a record, the raise).
exports "$library" | c++filt > "$work/shared-exports.txt"
if grep -E 'anonymous namespace|afcb|zeph::raise' "$work/shared-exports.txt" > "$work/internal-exports.txt"; then
  fail "internals exported: $(tr '\n' ' ' < "$work/internal-exports.txt")"
fi
# The archive in a user's shared library adds no symbol that the shared
# library would not export.
exports "$library" > "$work/shared-exports.mangled"
exports "$work/libuser.so" | grep '4zeph' | comm -23 - "$work/shared-exports.mangled" > "$work/user-extra.txt" || true
[ ! -s "$work/user-extra.txt" ] || fail "user library exports internals: $(c++filt < "$work/user-extra.txt" | tr '\n' ' ')"

# Every entry that the public headers declare for the library to define is
# exported: the declarations come from clang's view of the headers.
if command -v clang++ > /dev/null && command -v jq > /dev/null; then
  printf '#include <zeph/zeph.hpp>\n' | clang++ -std=c++20 -x c++ -fsyntax-only -I"$shared/include" "${flags[@]}" \
    -Xclang -ast-dump=json -Xclang -ast-dump-filter=zeph:: - > "$work/declarations.json"
  jq -r --arg want functions -f "$source/entries.jq" "$work/declarations.json" | sort -u > "$work/entries.txt"
  [ "$(wc -l < "$work/entries.txt")" -ge 70 ] || fail "only $(wc -l < "$work/entries.txt") entries found"
  comm -23 "$work/entries.txt" "$work/shared-exports.mangled" > "$work/unexported.txt"
  [ ! -s "$work/unexported.txt" ] || fail "entries not exported (mark them ZEPH_API): $(c++filt < "$work/unexported.txt" | tr '\n' ' ')"
  # And no other function of the library's: each exported function of
  # namespace zeph is an entry (a constructor or destructor in any of its
  # variants).
  readelf --dyn-syms -W "$library" | awk '$4 == "FUNC" && $7 != "UND" && $5 != "LOCAL" { print $8 }' |
    grep '4zeph' | sed -E 's/C2E/C1E/; s/D[02]E/D1E/' | sort -u > "$work/exported-functions.txt"
  sed -E 's/C2E/C1E/; s/D[02]E/D1E/' "$work/entries.txt" | sort -u > "$work/entry-forms.txt"
  comm -23 "$work/exported-functions.txt" "$work/entry-forms.txt" > "$work/extra-exports.txt"
  [ ! -s "$work/extra-exports.txt" ] || fail "exported but not an entry: $(c++filt < "$work/extra-exports.txt" | tr '\n' ' ')"
  jq -r --arg want unmarked -f "$source/entries.jq" "$work/declarations.json" | sort -u > "$work/unmarked.txt"
  [ ! -s "$work/unmarked.txt" ] || fail "inline variables not marked ZEPH_API: $(tr '\n' ' ' < "$work/unmarked.txt")"
else
  echo "entries against exports: not checked (needs clang++ and jq)" >&2
fi

# A parent project: the library alone by default, nothing installed.
parent=$work/parent
cmake -S "$source/parent" -B "$parent" -DCMAKE_CXX_COMPILER="$compiler" -DZEPH_SOURCE_DIR="$zeph_source" \
  "${tree_options[@]}" > "$work/parent-configure.log"
if grep -q zeph_test_support "$parent/Makefile" "$parent/build.ninja" 2>/dev/null || [ -d "$parent/zeph/tests" ]; then
  fail "the library built its tests inside the parent"
fi
cmake --build "$parent" -j3 > "$work/parent-build.log"
[ ! -e "$parent/parent-bin/zeph-demo" ] && [ ! -e "$parent/parent-bin/zeph-image" ] || fail "programs built unasked"
cmake --install "$parent" --prefix "$work/parent-prefix" > "$work/parent-install.log"
[ ! -e "$work/parent-prefix/include/zeph" ] || fail "the parent's install installed the library unasked"
run "$parent/parent-bin/consumer" > "$work/parent.out"
cmp "$work/expected" "$work/parent.out"
# Asked for, the programs follow the parent's output folder and install.
cmake "$parent" -DZEPH_PROGRAMS=ON -DZEPH_INSTALL=ON > "$work/parent-reconfigure.log"
cmake --build "$parent" --target zeph-demo -j3 > "$work/parent-demo-build.log"
test -x "$parent/parent-bin/zeph-demo"
grep -q zeph-demo "$parent/zeph/cmake_install.cmake" || fail "no install rule for the programs when asked"
echo "consumers built against the static and the shared package, by pkg-config, in a shared library and as a parent project: output matches"
