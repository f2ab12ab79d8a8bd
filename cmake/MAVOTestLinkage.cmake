# How our libraries and tools link MLIR and LLVM.
#
# The libraries are shared (static in the fuzz build) and link Debian's
# libMLIR.so (and libLLVM.so), as the plugin and the C API must: they are
# loaded beside the stock mlir-opt and downstream projects that use the same
# copy of MLIR. The tools need not
# share anything with another program, so by default they link Debian's
# static archives instead, only the members they use and, of those, only the
# sections they reach (--gc-sections): they start without loading or
# relocating the two large libraries. MAVOTEST_STATIC_TOOLS=OFF builds them
# against the shared libraries, as packagers may prefer.
#
# Every source compiles once, into an object library obj.<name>; the shared
# library and the static archive <name>_static of a library, and the static
# and the shared executable of a tool, are linked from the same objects. A
# process holds exactly one copy of MLIR and LLVM (and so of their dialect,
# pass and command-line registries): a static tool links no shared library
# of ours nor libMLIR.so or libLLVM.so, a shared tool no static archive.
#
# mavotest_add_library(<name>
#   SOURCES <source>...           one per line; a new source is one more line
#   [HEADER_DIRS <dir>...]        public headers, listed for IDEs
#   [DEPENDS <target>...]         generated headers the sources include
#   [LIBS <library>...]           our libraries it builds on
#   [MLIR_LIBS <MLIRLib>...]      Debian's MLIR libraries it calls, by target
#                                 name (MLIRIR, MLIRParser, ...)
#   [LLVM_COMPONENTS <comp>...])  LLVM components beyond Support (MC, ...)
#
# mavotest_add_tool(<name>
#   SOURCES <source>...
#   [LIBS <library>...]           our libraries it calls
#   [MLIR_LIBS ...] [LLVM_COMPONENTS ...]   what its own sources call beyond
#                                 what those libraries bring
#   [EXCLUDE_FROM_ALL])
#   writes bin/<name>, linked as MAVOTEST_STATIC_TOOLS says, and the other
#   linkage of the same objects as bin/shared/<name> or bin/static/<name>
#   (target <name>-shared or <name>-static, built on demand, for benchmarks
#   that compare the two). What the libraries in LIBS need of MLIR and LLVM
#   comes with them.

option(MAVOTEST_STATIC_TOOLS
  "Link the tools against MLIR's and LLVM's static archives instead of libMLIR.so"
  ON)

# LLVM components that Debian's MLIR archives call into: their imported
# targets name the shared libLLVM for all of them, so the static link names
# them itself (MLIRRemarkStreamer, which every MLIR tool driver pulls in,
# reads and writes LLVM's remarks).
set(MAVOTEST_MLIR_LLVM_COMPONENTS Support Demangle Remarks BitstreamReader)

function(mavotest_add_library name)
  cmake_parse_arguments(ARG "" ""
    "SOURCES;HEADER_DIRS;DEPENDS;LIBS;MLIR_LIBS;LLVM_COMPONENTS" ${ARGN})
  # libMLIR.so reexports none of LLVM: what calls LLVM beyond its support
  # library links libLLVM.so itself.
  set(shared_llvm)
  if(ARG_LLVM_COMPONENTS)
    set(shared_llvm LLVM)
  endif()
  add_mlir_library(${name} ${MAVOTEST_LIBRARY_KIND} OBJECT
    ${ARG_SOURCES}
    ADDITIONAL_HEADER_DIRS ${ARG_HEADER_DIRS}
    DISABLE_INSTALL
    DEPENDS ${ARG_DEPENDS}
    LINK_LIBS PUBLIC ${ARG_LIBS} MLIR ${shared_llvm})
  set_target_properties(obj.${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)

  # The same objects as an archive for the static tools; built only when a
  # tool links it. What it needs is kept as properties and put on the link
  # line by each tool, inside one link group.
  add_library(${name}_static STATIC EXCLUDE_FROM_ALL
    $<TARGET_OBJECTS:obj.${name}>)
  set_target_properties(${name}_static PROPERTIES
    ARCHIVE_OUTPUT_DIRECTORY ${LLVM_LIBRARY_OUTPUT_INTDIR}
    MAVOTEST_LIBS "${ARG_LIBS}"
    MAVOTEST_MLIR_LIBS "${ARG_MLIR_LIBS}"
    MAVOTEST_LLVM_COMPONENTS "${ARG_LLVM_COMPONENTS}")
endfunction()

# The archive of each of Debian's imported static MLIR and LLVM targets
# reached from the targets named, and the system libraries they need.
function(_mavotest_static_closure archives_var system_var)
  set(pending ${ARGN})
  set(seen)
  set(archives)
  set(system)
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR item STREQUAL "LLVM")
      # LLVM: the shared library, which MAVOTEST_MLIR_LLVM_COMPONENTS replaces.
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      if(item MATCHES "::")
        message(FATAL_ERROR "LLVM's static libraries need ${item}, which no "
          "installed CMake package defines (see scripts/install-deps.sh)")
      endif()
      list(APPEND system ${item})
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND item MATCHES "^(MLIR|LLVM)")
      list(APPEND archives $<TARGET_FILE:${item}>)
      get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND pending ${deps})
      endif()
    else()
      list(APPEND system ${item})
    endif()
  endwhile()
  set(${archives_var} ${archives} PARENT_SCOPE)
  set(${system_var} ${system} PARENT_SCOPE)
endfunction()

# Links <target> against the static archives of our libraries in LIBS, of
# those they build on, and of every MLIR and LLVM library any of them needs.
function(_mavotest_link_static target)
  cmake_parse_arguments(ARG "" "" "LIBS;MLIR_LIBS;LLVM_COMPONENTS" ${ARGN})
  set(ours)
  set(mlir_libs ${ARG_MLIR_LIBS})
  set(components ${MAVOTEST_MLIR_LLVM_COMPONENTS} ${ARG_LLVM_COMPONENTS})
  set(pending ${ARG_LIBS})
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST ours)
      continue()
    endif()
    list(APPEND ours ${lib})
    foreach(property LIBS MLIR_LIBS LLVM_COMPONENTS)
      get_target_property(values ${lib}_static MAVOTEST_${property})
      if(values)
        if(property STREQUAL "LIBS")
          list(APPEND pending ${values})
        elseif(property STREQUAL "MLIR_LIBS")
          list(APPEND mlir_libs ${values})
        else()
          list(APPEND components ${values})
        endif()
      endif()
    endforeach()
  endwhile()
  list(TRANSFORM ours APPEND _static)
  llvm_map_components_to_libnames(llvm_libs ${components})
  _mavotest_static_closure(archives system ${mlir_libs} ${llvm_libs})
  # One group, since MLIR's archives call each other in cycles; system
  # libraries that nothing reaches after --gc-sections are not recorded.
  target_link_libraries(${target} PRIVATE
    -Wl,--start-group ${ours} ${archives} -Wl,--end-group
    -Wl,--as-needed ${system})
  # Nothing of ours or LLVM's is loaded at run time: no search path needed.
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "")
  # Nor C++'s runtime, as LLVM_STATIC_LINK_CXX_STDLIB does it: a tenth to a
  # fifth less start-up, spent binding libstdc++'s symbols. Sanitizers keep
  # it shared, since their runtime must replace operator new and delete.
  if(NOT MAVOTEST_SANITIZE AND NOT MAVOTEST_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

function(mavotest_add_tool name)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" ""
    "SOURCES;LIBS;MLIR_LIBS;LLVM_COMPONENTS" ${ARGN})
  # Every source of the folder must belong to a target, as LLVM checks it.
  llvm_check_source_file_list(${ARG_SOURCES})
  add_library(obj.${name} OBJECT EXCLUDE_FROM_ALL ${ARG_SOURCES})
  llvm_update_compile_flags(obj.${name})
  # The libraries' headers, generated ones included, and their compile
  # requirements; nothing is linked into an object library.
  target_link_libraries(obj.${name} PRIVATE ${ARG_LIBS})

  set(exclude)
  if(ARG_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(MAVOTEST_STATIC_TOOLS)
    set(static_name ${name})
    set(shared_name ${name}-shared)
    set(static_exclude ${exclude})
    set(shared_exclude EXCLUDE_FROM_ALL)
  else()
    set(static_name ${name}-static)
    set(shared_name ${name})
    set(static_exclude EXCLUDE_FROM_ALL)
    set(shared_exclude ${exclude})
  endif()

  set(EXCLUDE_FROM_ALL ${static_exclude})
  add_llvm_executable(${static_name} DISABLE_LLVM_LINK_LLVM_DYLIB
    PARTIAL_SOURCES_INTENDED $<TARGET_OBJECTS:obj.${name}>)
  _mavotest_link_static(${static_name} LIBS ${ARG_LIBS}
    MLIR_LIBS ${ARG_MLIR_LIBS} LLVM_COMPONENTS ${ARG_LLVM_COMPONENTS})

  set(EXCLUDE_FROM_ALL ${shared_exclude})
  add_llvm_executable(${shared_name}
    PARTIAL_SOURCES_INTENDED $<TARGET_OBJECTS:obj.${name}>)
  set(shared_llvm)
  if(ARG_LLVM_COMPONENTS)
    set(shared_llvm LLVM)
  endif()
  target_link_libraries(${shared_name} PRIVATE ${ARG_LIBS} MLIR ${shared_llvm})
  mlir_check_all_link_libraries(${shared_name})

  # The other linkage keeps the tool's file name, which its messages carry.
  if(MAVOTEST_STATIC_TOOLS)
    set(other ${shared_name})
    set(other_dir shared)
  else()
    set(other ${static_name})
    set(other_dir static)
  endif()
  set_target_properties(${other} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${LLVM_RUNTIME_OUTPUT_INTDIR}/${other_dir})
endfunction()
