# The documentation, in <build>/docs/ and installed with the package: the
# reference pages generated from the ODS records by MLIR's own doc
# generators, the hand-written pages of docs/ (index, getting started, the
# tools) and the README.
#
# mavotest_add_doc(<td file> <name> <mlir-tblgen generator and flags>...)
#   writes docs/<name>.md from the records of <td file> (relative to the
#   calling folder) and adds it to the target mavotest-docs. The `[TOC]`
#   line that MLIR's generators write (expanded only by MLIR's own site
#   generator) becomes a list of links to the page's sections.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(mavotest_add_doc td name)
  set(LLVM_TARGET_DEFINITIONS ${td})
  mlir_tablegen(${name}.md ${ARGN})
  set(doc ${PROJECT_BINARY_DIR}/docs/${name}.md)
  set(render ${PROJECT_SOURCE_DIR}/scripts/render-doc-page.py)
  add_custom_command(OUTPUT ${doc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
    COMMAND ${Python3_EXECUTABLE} ${render}
            ${CMAKE_CURRENT_BINARY_DIR}/${name}.md ${doc}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}.md ${render})
  add_custom_target(${name}DocGen DEPENDS ${doc})
  set_property(GLOBAL APPEND PROPERTY MAVOTEST_DOC_TARGETS ${name}DocGen)
endfunction()

# After every mavotest_add_doc: the docs are part of every build and of the
# install; `make docs` builds only them.
function(mavotest_add_docs_target)
  get_property(targets GLOBAL PROPERTY MAVOTEST_DOC_TARGETS)
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
  set(copies)
  foreach(page ${pages} ${PROJECT_SOURCE_DIR}/README.md)
    get_filename_component(page_name ${page} NAME)
    set(copy ${PROJECT_BINARY_DIR}/docs/${page_name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
      DEPENDS ${page})
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(mavotest-docs ALL DEPENDS ${targets} ${copies})
  install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()
