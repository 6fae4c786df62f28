# Installs the Smoothing library beside Sorrel with its public headers, a
# CMake package (find_package(Smoothing) gives Smoothing::Smoothing, which
# brings Sorrel::Sorrel along) and a pkg-config file (smoothing.pc, which
# requires sorrel).
include(CMakePackageConfigHelpers)

install(TARGETS Smoothing EXPORT SmoothingTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/smoothing
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/include/smoothing/version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smoothing)

set(SMOOTHING_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Smoothing)
install(EXPORT SmoothingTargets NAMESPACE Smoothing:: DESTINATION ${SMOOTHING_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/SmoothingConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/SmoothingConfig.cmake
    INSTALL_DESTINATION ${SMOOTHING_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/SmoothingConfigVersion.cmake
    VERSION ${SMOOTHING_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/SmoothingConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/SmoothingConfigVersion.cmake
    DESTINATION ${SMOOTHING_CMAKE_DIR})

# Like sorrel.pc, the file finds the prefix relative to itself.
file(RELATIVE_PATH SMOOTHING_PC_TO_PREFIX
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/smoothing.pc.in ${CMAKE_CURRENT_BINARY_DIR}/smoothing.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/smoothing.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
