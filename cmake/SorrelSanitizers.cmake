# SORREL_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; SORREL_SANITIZE=thread with ThreadSanitizer.
if(SORREL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    # GCC 12's flow analysis reports false "maybe uninitialized" warnings in
    # standard headers (std::regex, std::function) once the sanitizers
    # instrument them; the normal build keeps the warning. Clang has no such
    # warning and would reject the option as unknown.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    add_link_options(-fsanitize=address,undefined)
elseif(SORREL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT SORREL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SORREL_SANITIZE must be empty, 'address' or 'thread'")
endif()
