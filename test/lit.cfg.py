# -*- Python -*-
import os

import lit.formats
from lit.llvm import llvm_config

config.name = "MAVOTEST"
config.test_format = lit.formats.ShTest(not llvm_config.use_lit_shell)
config.suffixes = [".mlir", ".test", ".c"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.mavotest_obj_root, "test")
config.excludes = ["CMakeLists.txt", "lit.cfg.py", "lit.site.cfg.py", "Inputs"]

llvm_config.use_default_substitutions()

bin_dir = os.path.join(config.mavotest_obj_root, "bin")
lib_dir = os.path.join(config.mavotest_obj_root, "lib")
config.substitutions.append(("%mavotest_src", config.mavotest_src_root))
config.substitutions.append(("%mavotest_obj", config.mavotest_obj_root))
config.substitutions.append(("%mavotest_version_major", config.mavotest_version_major))
config.substitutions.append(("%mavotest_version", config.mavotest_version))
config.substitutions.append(("%plugin", os.path.join(lib_dir, "MAVOTestPlugin.so")))
stock_mlir_opt = os.path.join(config.llvm_tools_dir, "mlir-opt")
# A sanitized build instruments our code but not libMLIR.so: LLVM's allocator
# headers then poison slabs from our side that libMLIR.so fills without
# unpoisoning (hence the ASan options set by CMake).
if getattr(config, "mavotest_sanitize", False):
    # Tests can say `REQUIRES: sanitize` or `UNSUPPORTED: sanitize`.
    config.available_features.add("sanitize")
    config.environment["ASAN_OPTIONS"] = config.mavotest_asan_options
    config.environment["UBSAN_OPTIONS"] = config.mavotest_ubsan_options
    # The sanitized plugin needs the ASan runtime, which the uninstrumented
    # stock mlir-opt does not carry: it is preloaded for that tool alone.
    stock_mlir_opt = "env LD_PRELOAD=%s %s" % (config.mavotest_asan_runtime, stock_mlir_opt)
config.substitutions.append(("%stock_mlir_opt", stock_mlir_opt))
# The tools link MLIR and LLVM statically (MAVOTEST_STATIC_TOOLS, the
# default): tests can say `REQUIRES: static-tools`.
if getattr(config, "mavotest_static_tools", False):
    config.available_features.add("static-tools")
config.substitutions.append(("%python", config.python_executable))

llvm_config.with_environment("PATH", config.llvm_tools_dir, append_path=True)
tool_dirs = [bin_dir, config.llvm_tools_dir]
tools = ["mavotest-opt", "mavotest-translate", "mavotest-run", "mavotest-capi-test", "mavotest-capi-program-test", "mavotest-instruction-table", "mavotest-lsp-server", "llvm-mc"]
llvm_config.add_tool_substitutions(tools, tool_dirs)
# Generators read the dialect's registers and instructions from this tool
# (test/support/mavotest_isa.py).
config.environment["MAVOTEST_INSTRUCTION_TABLE"] = os.path.join(
    bin_dir, "mavotest-instruction-table")
