# Script test: install, then build and run the consumer both ways, the
# installed example application through find_package(Sorrel), and the
# installed Python example with the installed module (PYTHON: the
# interpreter, empty when the module is not built; PYTHON_DIR: where it is
# installed under the prefix).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/sorrel_consumer)

# pkg-config.
file(GLOB_RECURSE pcfile ${prefix}/*/sorrel.pc)
if(NOT pcfile)
    message(FATAL_ERROR "sorrel.pc was not installed")
endif()
get_filename_component(pcdir ${pcfile} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
execute_process(COMMAND pkg-config --cflags --libs sorrel OUTPUT_VARIABLE flags RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know sorrel")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
get_filename_component(libdir ${pcdir} DIRECTORY)
run(c++ ${CONSUMER_DIR}/main.cpp ${flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/pkg_consumer)
run(${WORK_DIR}/pkg_consumer)

# The example application, from the installed documentation. It reads 100
# frames of the emulated camera and writes PointCloud.ply where it runs.
file(GLOB example ${prefix}/share/doc/*/examples/cpp/CMakeLists.txt)
if(NOT example)
    message(FATAL_ERROR "the example application was not installed")
endif()
get_filename_component(exampledir ${example} DIRECTORY)
run(${CMAKE_COMMAND} -S ${exampledir} -B ${WORK_DIR}/example-build -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/example-build)
execute_process(COMMAND ${WORK_DIR}/example-build/sorrel_example WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "frame [0-9]+: [0-9]+ valid pixels")
    message(FATAL_ERROR "the example failed (${rc}):\n${out}\n${err}")
endif()
file(READ ${WORK_DIR}/PointCloud.ply header LIMIT 64)
if(NOT header MATCHES "^ply\nformat ascii 1.0\nelement vertex [1-9]")
    message(FATAL_ERROR "the example wrote no point cloud: ${header}")
endif()

# The Python module where the install put it, found without LD_LIBRARY_PATH,
# running the installed Python example (emulated camera) in a directory of its own.
if(PYTHON)
    set(ENV{PYTHONPATH} ${prefix}/${PYTHON_DIR})
    execute_process(COMMAND ${PYTHON} -c "import sorrel; print(sorrel.__file__)"
        RESULT_VARIABLE rc OUTPUT_VARIABLE where ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0 OR NOT where MATCHES "^${prefix}/${PYTHON_DIR}/sorrel")
        message(FATAL_ERROR "the installed module is not imported (${rc}): ${where}\n${err}")
    endif()
    file(GLOB pyexample ${prefix}/share/doc/*/examples/python/depth_stats.py)
    if(NOT pyexample)
        message(FATAL_ERROR "the Python example was not installed")
    endif()
    file(MAKE_DIRECTORY ${WORK_DIR}/python)
    execute_process(COMMAND ${PYTHON} ${pyexample} WORKING_DIRECTORY ${WORK_DIR}/python
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "frame [0-9]+: 640 x 480, [0-9]+ valid pixels")
        message(FATAL_ERROR "the Python example failed (${rc}):\n${out}\n${err}")
    endif()
    file(READ ${WORK_DIR}/python/PointCloud.ply header LIMIT 64)
    if(NOT header MATCHES "^ply\nformat binary_little_endian 1.0\nelement vertex [1-9]")
        message(FATAL_ERROR "the Python example wrote no point cloud: ${header}")
    endif()
endif()
