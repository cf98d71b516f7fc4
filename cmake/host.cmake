# Host build: tools and native tests.
find_package(GTest REQUIRED)
include(GoogleTest)

add_compile_options(-Wall -Wextra)

# ./test runs the native tests a second time in a tree built with the
# sanitizers, so that a stray read or write in the tools fails a test instead of
# passing by luck. The libFuzzer targets next to each tool (tools/*/fuzz, for
# bench/fuzz; clang only) are built with them too, everything instrumented for
# coverage.
option(WRENFIELD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(WRENFIELD_FUZZ "Build the libFuzzer targets (needs CMAKE_CXX_COMPILER=clang++)" OFF)
if(WRENFIELD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WRENFIELD_FUZZ needs clang++ (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
endif()
if(WRENFIELD_SANITIZE OR WRENFIELD_FUZZ)
    set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${SANITIZE_FLAGS})
    add_link_options(${SANITIZE_FLAGS})
endif()
if(WRENFIELD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# The Windows builds find the host tools (szdd, wrenfield-manifest) here.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_executable(mkicon tools/mkicon/mkicon.cpp)

# The committed icon is what the generator draws.
add_test(NAME mkicon.reproduces_committed_icon
         COMMAND ${CMAKE_COMMAND} -DMKICON=$<TARGET_FILE:mkicon>
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/setup.ico
                 -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.ico
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check-icon.cmake)

add_subdirectory(tools/szdd)
add_subdirectory(tools/peheaders)
add_subdirectory(tools/resobj)
add_subdirectory(tools/textpack)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tools/manifest/CMakeLists.txt)
    add_subdirectory(tools/manifest)
endif()

# ./build itself: for a second product and a refused manifest, again after
# a change, twice for the same bytes, and signed. Not in the sanitized tree: they test the build, not
# the tools' memory, and each runs full builds.
if(NOT WRENFIELD_SANITIZE)
    add_test(NAME build.another_product COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/build_test.sh)
    set_tests_properties(build.another_product PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
    add_test(NAME build.again_does_only_what_changed COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/incremental_build_test.sh)
    set_tests_properties(build.again_does_only_what_changed PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
    add_test(NAME build.is_reproducible COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/reproducible_test.sh)
    set_tests_properties(build.is_reproducible PROPERTIES TIMEOUT 1200 RUN_SERIAL TRUE)
    add_test(NAME build.signs_with_a_certificate COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/signing_test.sh)
    set_tests_properties(build.signs_with_a_certificate PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endif()
