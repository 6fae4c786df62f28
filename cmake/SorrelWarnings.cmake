# Warnings are errors for every target of this project.
add_compile_options(-Wall -Wextra -Werror)

# At -O3, GCC 12 reports overflows inside the standard library's own
# algorithms (std::copy / memmove on vectors) that cannot happen; in Release
# builds those three diagnostics stay warnings instead of errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options("$<$<CONFIG:Release>:-Wno-error=stringop-overflow;-Wno-error=array-bounds;-Wno-error=restrict>")
endif()
