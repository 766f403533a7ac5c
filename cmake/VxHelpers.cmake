# vx_precompile(TARGET HEADER...): the headers are parsed once for the target instead of once per
# file: Qt's headers were more than half of what a file of the window or a QtTest program cost
# to compile. With ccache, the sloppiness pch_defines,time_macros,include_file_mtime,
# include_file_ctime (scripts/test) keeps such files cached. GCC 12 loses the system-header mark of
# precompiled headers, and its false -Warray-bounds, -Wstringop-overflow and -Wrestrict inside the
# standard library's string, silent for a system header, then fail the build: off for these
# targets on that compiler.
# vx_precompile_reuse(TARGET FROM): TARGET uses FROM's precompiled header (same compile flags).
function(vx_precompile target)
    if(VX_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
        vx_precompiled_warnings(${target})
    endif()
endfunction()
function(vx_precompile_reuse target from)
    if(VX_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
        vx_precompiled_warnings(${target})
    endif()
endfunction()
function(vx_precompiled_warnings target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
    endif()
endfunction()

# vx_add_gtest(NAME SOURCES... LIBS ... [WINE_SECONDS S]): one GoogleTest executable registered
# with CTest. WINE_SECONDS says about how long the whole program takes under Wine: it orders the
# tests (longest first) and splits a long program into shards there.
if(WIN32)
    # No GoogleTest is packaged for MinGW: build Debian's sources (package googletest) here.
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# A shard under Wine runs for about this long: short enough that the last ones to finish leave
# little of a run to one core, long enough that Wine's start (about a second a process) stays small.
set(VX_WINE_SHARD_SECONDS 45)

function(vx_add_gtest name)
    cmake_parse_arguments(ARG "" "WINE_SECONDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    if(WIN32)
        vx_add_wine_gtest(${name} "${ARG_WINE_SECONDS}")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
endfunction()

# Under Wine each process start costs a second, so a program is not split per case but into a
# few shards: GoogleTest's own sharding (the variables reach the program through Wine) gives each
# case to exactly one shard, and a failure names its case as in a whole run.
function(vx_add_wine_gtest name seconds)
    if(NOT seconds)
        set(seconds 10)
    endif()
    math(EXPR shards "(${seconds} + ${VX_WINE_SHARD_SECONDS} - 1) / ${VX_WINE_SHARD_SECONDS}")
    math(EXPR cost "${seconds} / ${shards}")
    if(shards EQUAL 1)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT 1200 COST ${cost})
        return()
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        set(test ${name}.shard_${index}_of_${shards})
        add_test(NAME ${test} COMMAND ${name})
        set_tests_properties(${test} PROPERTIES TIMEOUT 1200 COST ${cost}
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()
