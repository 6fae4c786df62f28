# Debian's libopencv-core-dev and libopencv-imgproc-dev ship no CMake
# package of their own (that comes with the large libopencv-dev), so the two
# modules the library uses are found directly and wrapped in imported targets.
find_path(SORREL_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(SORREL_OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(SORREL_OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)

if(NOT TARGET sorrel_opencv::core)
    add_library(sorrel_opencv::core UNKNOWN IMPORTED)
    set_target_properties(sorrel_opencv::core PROPERTIES
        IMPORTED_LOCATION "${SORREL_OPENCV_CORE_LIB}"
        INTERFACE_INCLUDE_DIRECTORIES "${SORREL_OPENCV_INCLUDE_DIR}")
    add_library(sorrel_opencv::imgproc UNKNOWN IMPORTED)
    set_target_properties(sorrel_opencv::imgproc PROPERTIES
        IMPORTED_LOCATION "${SORREL_OPENCV_IMGPROC_LIB}"
        INTERFACE_INCLUDE_DIRECTORIES "${SORREL_OPENCV_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES sorrel_opencv::core)
endif()
