# cmake/precompiled_headers.cmake
#
# Precompiled headers. About 50,000 of a unit's 85,000 preprocessed lines are the standard
# library (and GoogleTest's, in a test), parsed anew for each of the tree's thousand units.
# Each family of targets reuses one header precompiled by a holder target: the libraries and
# the test support the standard library's, the test units that and GoogleTest's. A holder is
# compiled with the flags of its family (position-independent code, the tree's options), which
# is what lets the others reuse its header. Only headers that most units include are in it:
# a header precompiled for every unit is parsed for every unit.
if(NOT GLIMMORA_PCH)
    function(glimmora_precompiled_headers target)
    endfunction()
    function(glimmora_test_precompiled_headers target)
    endfunction()
    function(glimmora_fuzz_precompiled_headers target)
    endfunction()
    return()
endif()

# The unit a holder compiles is empty: the header is what the holder is for.
set(holder ${CMAKE_BINARY_DIR}/pch_holder.cpp)
file(CONFIGURE OUTPUT ${holder} CONTENT "")

set(GLIMMORA_PCH_STD
    <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
    <memory> <mutex> <set> <string> <vector>)

add_library(glimmora_pch_std OBJECT ${holder})
target_compile_options(glimmora_pch_std PRIVATE ${GLIMMORA_LIBRARY_OPTIMIZE})
target_precompile_headers(glimmora_pch_std PRIVATE ${GLIMMORA_PCH_STD})

# glimmora_precompiled_headers(<target>): a library of the tree reuses the standard library's.
function(glimmora_precompiled_headers target)
    target_precompile_headers(${target} REUSE_FROM glimmora_pch_std)
endfunction()

if(GLIMMORA_TESTS)
    find_package(GTest REQUIRED)
    add_library(glimmora_pch_tests OBJECT ${holder})
    target_link_libraries(glimmora_pch_tests PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(glimmora_pch_tests PRIVATE ${GLIMMORA_PCH_STD} <filesystem>
        <thread> <gtest/gtest.h> <gmock/gmock.h>)
    glimmora_without_fuzz_coverage(glimmora_pch_tests)
endif()

# glimmora_test_precompiled_headers(<target>): a test unit reuses the tests' header.
function(glimmora_test_precompiled_headers target)
    target_precompile_headers(${target} REUSE_FROM glimmora_pch_tests)
endfunction()

# The fuzzers' entries and their seed makers are compiled unoptimised, as object libraries of
# the tree's flags: they reuse a header compiled with exactly those.
if(GLIMMORA_FUZZ)
    add_library(glimmora_pch_fuzz OBJECT ${holder})
    target_precompile_headers(glimmora_pch_fuzz PRIVATE ${GLIMMORA_PCH_STD})
endif()

# glimmora_fuzz_precompiled_headers(<target>): a fuzzer's entry or a seed maker reuses the
# fuzzers' header.
function(glimmora_fuzz_precompiled_headers target)
    target_precompile_headers(${target} REUSE_FROM glimmora_pch_fuzz)
endfunction()
