# Installs the Sorrel library with its public headers, a CMake package
# (find_package(Sorrel) gives Sorrel::Sorrel), a pkg-config file, and the
# documentation with the example application's sources.
include(CMakePackageConfigHelpers)

install(TARGETS Sorrel EXPORT SorrelTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sorrel/include/sorrel
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/sorrel/include/sorrel/version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sorrel)

set(SORREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Sorrel)
install(EXPORT SorrelTargets NAMESPACE Sorrel:: DESTINATION ${SORREL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SorrelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/SorrelConfig.cmake
    INSTALL_DESTINATION ${SORREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SorrelConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SorrelConfig.cmake ${PROJECT_BINARY_DIR}/SorrelConfigVersion.cmake
    DESTINATION ${SORREL_CMAKE_DIR})

# The .pc file finds the prefix relative to itself, so the installed tree can
# be moved (cmake --install --prefix ...).
file(RELATIVE_PATH SORREL_PC_TO_PREFIX
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/sorrel.pc.in ${PROJECT_BINARY_DIR}/sorrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sorrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/cpp/main.cpp ${PROJECT_SOURCE_DIR}/examples/cpp/CMakeLists.txt
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cpp)
