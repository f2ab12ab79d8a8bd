# The install tree and the CMake package `MAVOTest`.
#
# mavotest_package(LIBRARIES ... TOOLS ... PLUGINS ... HEADER_DIRS ...)
#   installs the libraries, tools and dialect plugins named, every public
#   header (*.h, *.td, *.h.inc, *.def) under the header directories, and:
#     lib/cmake/MAVOTest/MAVOTestConfig.cmake and its version file, with one
#       imported target MAVOTest::<library> per library;
#     lib/pkgconfig/mavotest.pc (C++ libraries) and mavotest-capi.pc (C API).
#   Each library also gets the alias MAVOTest::<library> in the build tree,
#   so a project that adds this checkout with add_subdirectory links the same
#   names, and our own SONAME lib<library>.so.<major>.

include(CMakePackageConfigHelpers)

set(MAVOTEST_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/MAVOTest)

function(mavotest_package)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;TOOLS;PLUGINS;HEADER_DIRS" ${ARGN})

  foreach(library ${ARG_LIBRARIES})
    add_library(MAVOTest::${library} ALIAS ${library})
    target_include_directories(${library}
      PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      set_target_properties(${library} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    endif()
  endforeach()
  install(TARGETS ${ARG_LIBRARIES}
    EXPORT MAVOTestTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  foreach(tool ${ARG_TOOLS})
    if(TARGET ${tool})
      install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  install(TARGETS ${ARG_PLUGINS} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

  foreach(dir ${ARG_HEADER_DIRS})
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
      FILES_MATCHING
        PATTERN "*.h" PATTERN "*.td" PATTERN "*.h.inc" PATTERN "*.def"
        PATTERN "CMakeFiles" EXCLUDE)
  endforeach()

  install(EXPORT MAVOTestTargets
    NAMESPACE MAVOTest::
    DESTINATION ${MAVOTEST_INSTALL_CMAKEDIR})
  set(MAVOTEST_PACKAGE_TARGETS ${ARG_LIBRARIES})
  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/MAVOTestConfig.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/MAVOTestConfig.cmake
    INSTALL_DESTINATION ${MAVOTEST_INSTALL_CMAKEDIR})
  # 0.x releases make no promise between minor versions.
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/cmake/MAVOTestConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES
    ${PROJECT_BINARY_DIR}/cmake/MAVOTestConfig.cmake
    ${PROJECT_BINARY_DIR}/cmake/MAVOTestConfigVersion.cmake
    DESTINATION ${MAVOTEST_INSTALL_CMAKEDIR})

  # pkg-config files locate the prefix from their own place, so that an
  # install tree can be moved.
  file(RELATIVE_PATH MAVOTEST_PC_PREFIX
    /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" MAVOTEST_PC_PREFIX "${MAVOTEST_PC_PREFIX}")
  foreach(pc mavotest mavotest-capi)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in
      ${PROJECT_BINARY_DIR}/cmake/${pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/cmake/${pc}.pc
      DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endforeach()
endfunction()
