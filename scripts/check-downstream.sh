#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks what it holds and runs the
# installed tools, checks that configuring this checkout prints no warning,
# then uses the library as a project outside this repository would, in the
# three ways the README documents, and compares what the programs of
# examples/downstream print with examples/downstream/expected/:
#   1. `cmake --install` into a fresh prefix, then examples/downstream's own
#      CMakeLists.txt with find_package(MAVOTest CONFIG REQUIRED);
#   2. the same programs compiled by hand against that prefix with the
#      pkg-config files' flags;
#   3. this checkout added with add_subdirectory, linking the alias targets;
# and the Python generator, through ctypes on the installed C API library.
# Usage: check-downstream.sh BUILD_DIR [extra compiler and linker flags]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
flags="$*"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
example="$source_dir/examples/downstream"
work=$(mktemp -d "${TMPDIR:-/tmp}/mavotest-downstream.XXXXXX")
trap 'rm -rf "$work"' EXIT
jobs=${DOWNSTREAM_JOBS:-4}

step() { echo "downstream: $*"; }
quiet() { "$@" > "$work/log" 2>&1 || { cat "$work/log"; return 1; }; }
compare() {  # folder holding downstream, downstream-c and the generators
  for program in downstream downstream-c; do
    "$1/$program" > "$work/out.txt"
    diff -u "$example/expected/$program.txt" "$work/out.txt"
  done
  # Each generator checks the registers of its run itself (exit status) and
  # writes the same program and run.
  for program in generator generator-c; do
    "$1/$program" > "$work/out.txt"
    diff -u "$example/expected/generator.txt" "$work/out.txt"
  done
}
build_project() {  # source folder, build folder, extra configure arguments
  local source=$1 binary=$2
  shift 2
  quiet cmake -S "$source" -B "$binary" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@"
  # Neither the package nor our CMakeLists may make a user's configure warn.
  if grep -q "CMake Warning" "$work/log"; then cat "$work/log"; return 1; fi
  quiet cmake --build "$binary" -j "$jobs"
  compare "$binary"
}

prefix="$work/prefix"
step "install into a temporary prefix"
quiet cmake --install "$build" --prefix "$prefix"

step "check what the prefix holds and run the installed tools"
for file in bin/mavotest-opt bin/mavotest-translate bin/mavotest-run bin/mavotest-lsp-server \
    lib/MAVOTestPlugin.so lib/libMAVOTest.so lib/libMAVOTestCAPI.so \
    include/mavotest/MAVOTestOps.h include/mavotest/MAVOTestOps.h.inc \
    include/mavotest/InstructionOps.td include/mavo/MAVOOps.h.inc \
    include/mavotest-c/Dialect.h include/mavotest-c/Program.h \
    include/mavotest/Program/ProgramBuilder.h include/mavotest/Version.h \
    lib/cmake/MAVOTest/MAVOTestConfig.cmake \
    lib/cmake/MAVOTest/MAVOTestConfigVersion.cmake \
    lib/pkgconfig/mavotest.pc lib/pkgconfig/mavotest-capi.pc \
    share/doc/mavotest/MAVOTestDialect.md share/doc/mavotest/MAVODialect.md \
    share/doc/mavotest/index.md share/doc/mavotest/getting-started.md \
    share/doc/mavotest/tools.md share/doc/mavotest/README.md; do
  [ -s "$prefix/$file" ] || { echo "downstream: $file is not installed"; exit 1; }
done
if grep -l '^\[TOC\]' "$prefix/share/doc/mavotest/"*.md; then
  echo "downstream: the installed pages above hold a raw [TOC]"; exit 1
fi
# Static tools (the default) load neither of MLIR's and LLVM's shared
# libraries, directly or through another library.
if grep -q '^MAVOTEST_STATIC_TOOLS:BOOL=ON$' "$build/CMakeCache.txt"; then
  for tool in mavotest-opt mavotest-translate mavotest-run mavotest-lsp-server; do
    ldd "$prefix/bin/$tool" > "$work/ldd.txt"
    grep -q 'libc\.so' "$work/ldd.txt"
    if grep -E 'lib(MLIR|LLVM)[.-]' "$work/ldd.txt"; then
      echo "downstream: bin/$tool loads a shared MLIR or LLVM library"; exit 1
    fi
  done
fi
quiet "$prefix/bin/mavotest-opt" "$source_dir/examples/registers.mlir"
quiet "$prefix/bin/mavotest-translate" --emit-binary "$source_dir/examples/sample-encodable.mlir"
# The sanitized plugin needs the sanitizer runtime, which the stock tool lacks.
if [[ "$flags" != *sanitize* ]]; then
  quiet /usr/lib/llvm-22/bin/mlir-opt --load-dialect-plugin="$prefix/lib/MAVOTestPlugin.so" \
    "$source_dir/examples/constants.mlir"
fi

step "configure this checkout afresh: no warnings"
quiet cmake -S "$source_dir" -B "$work/fresh" -G Ninja
if grep -q "CMake Warning" "$work/log"; then cat "$work/log"; exit 1; fi

step "configure, build and run examples/downstream against it"
build_project "$example" "$work/installed" -DCMAKE_PREFIX_PATH="$prefix"

step "compile and link them with the pkg-config files"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
c++ $flags "$example/main.cpp" -o "$work/downstream" \
  $(pkg-config --cflags --libs mavotest)
# shellcheck disable=SC2046,SC2086
cc $flags "$example/main.c" -o "$work/downstream-c" \
  $(pkg-config --cflags --libs mavotest-capi)
# shellcheck disable=SC2046,SC2086
c++ $flags "$example/generator.cpp" -o "$work/generator" \
  $(pkg-config --cflags --libs mavotest)
# shellcheck disable=SC2046,SC2086
cc $flags "$example/generator.c" -o "$work/generator-c" \
  $(pkg-config --cflags --libs mavotest-capi)
compare "$work"

step "drive the installed C API from Python through ctypes"
# The sanitized library needs the sanitizer runtime, which Python lacks.
if [[ "$flags" != *sanitize* ]]; then
  python3 "$example/generator.py" "$prefix/lib/libMAVOTestCAPI.so" > "$work/out.txt"
  diff -u "$example/expected/generator.txt" "$work/out.txt"
fi

step "build them with this checkout added by add_subdirectory"
build_project "$source_dir/test/downstream" "$work/subdirectory" \
  -DMAVOTEST_SOURCE_DIR="$source_dir"
step "all outputs as expected"
