#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks (GNU as
# for RISC-V and /usr/bin/time for bench/compare, qemu-riscv32 to run linked
# programs, pkg-config for the downstream test, zstd's CMake package, which
# LLVM's static support library names, for the static tools) need; does nothing
# (and says nothing) when they are all present.
set -euo pipefail

packages=(llvm-22-dev libmlir-22-dev mlir-22-tools llvm-22-tools cmake ninja-build
          g++ libgtest-dev libbenchmark-dev python3
          binutils-riscv64-unknown-elf time qemu-user pkgconf
          libzstd-dev)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
