# Builds of one commit are byte-identical wherever and whenever they run:
# every time stamp is BUILD_EPOCH, from SOURCE_DATE_EPOCH or else the date of
# the commit, and no folder of the build machine is compiled in.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(BUILD_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE BUILD_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0 OR BUILD_EPOCH STREQUAL "")
        set(BUILD_EPOCH 0)
    endif()
endif()
if(NOT BUILD_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '${BUILD_EPOCH}'")
endif()

# Rewritten only when it changes: what stamps the time depends on it.
set(BUILD_EPOCH_FILE ${CMAKE_BINARY_DIR}/build-epoch.txt)
file(CONFIGURE OUTPUT ${BUILD_EPOCH_FILE} CONTENT "${BUILD_EPOCH}\n")

# ld writes SOURCE_DATE_EPOCH, when set, as the PE header's time stamp.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BUILD_EPOCH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BUILD_EPOCH})
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

# Runs a tool that stamps the time of day into its output with the clock at
# BUILD_EPOCH. Products' build scripts use it.
set(FIXED_CLOCK ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BUILD_EPOCH} ${CMAKE_SOURCE_DIR}/scripts/fixed-clock)

# Links TARGET again when BUILD_EPOCH changes.
function(stamp_with_build_epoch target)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${BUILD_EPOCH_FILE})
endfunction()
