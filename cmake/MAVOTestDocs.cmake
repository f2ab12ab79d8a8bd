# The reference docs, generated from the ODS records by MLIR's own doc
# generators into <build>/docs/ and installed with the package.
#
# mavotest_add_doc(<td file> <name> <mlir-tblgen generator and flags>...)
#   writes docs/<name>.md from the records of <td file> (relative to the
#   calling folder) and adds it to the target mavotest-docs.

function(mavotest_add_doc td name)
  set(LLVM_TARGET_DEFINITIONS ${td})
  mlir_tablegen(${name}.md ${ARGN})
  set(doc ${PROJECT_BINARY_DIR}/docs/${name}.md)
  add_custom_command(OUTPUT ${doc}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/${name}.md ${doc}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}.md)
  add_custom_target(${name}DocGen DEPENDS ${doc})
  set_property(GLOBAL APPEND PROPERTY MAVOTEST_DOC_TARGETS ${name}DocGen)
endfunction()

# After every mavotest_add_doc: the docs are part of every build and of the
# install; `make docs` builds only them.
function(mavotest_add_docs_target)
  get_property(targets GLOBAL PROPERTY MAVOTEST_DOC_TARGETS)
  add_custom_target(mavotest-docs ALL DEPENDS ${targets})
  install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()
