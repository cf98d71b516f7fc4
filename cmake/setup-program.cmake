# add_setup_program(NAME MANIFEST [BUILT_DIR dir] [GENERATED] [DAMAGED id...] [KILL_POINTS])
# Makes NAME.exe, the setup program of the product that MANIFEST describes:
# the manifest tool writes its description, payload script, the list of
# what to compress and the script of its icon and version record
# (product.rc), szdd compresses the payload files in one run and the
# uninstaller, resobj makes them a resource object. Also defines NAME_lib, the
# setup program's functions with that product's description, which the tests
# link. BUILT_DIR holds the product's built payload files (made by its target
# product_payload). GENERATED: ./build has run the manifest tool already
# (each build reads the manifest once). DAMAGED cuts the named resources
# short after compression, for tests of a failed expansion. KILL_POINTS makes
# the test variant with its kill points (package/kill_point.h), which carries
# the uninstaller's variant: setup_lib_killpoints and Uninst-killpoints, which
# cmake/windows-tests.cmake defines.
function(add_setup_program name manifest)
    cmake_parse_arguments(ARG "GENERATED;KILL_POINTS" "BUILT_DIR" "DAMAGED" ${ARGN})
    set(code setup_lib)
    set(uninstaller_file ${UNINST_FILE})
    set(uninstaller_depends ${UNINST_DEPENDS})
    if(ARG_KILL_POINTS)
        set(code setup_lib_killpoints)
        set(uninstaller_file $<TARGET_FILE:UninstKillPoints>)
        set(uninstaller_depends UninstKillPoints)
    endif()
    set(gen ${CMAKE_BINARY_DIR}/generated/${name})
    file(MAKE_DIRECTORY ${gen})

    if(ARG_GENERATED)
        if(NOT EXISTS ${gen}/payload.cmake)
            message(FATAL_ERROR "${gen} holds no generated files: ./build writes them")
        endif()
    else()
        # Generated when configuring; a refused manifest stops the build here
        # with the tool's message. Files that do not change are not written
        # again, so nothing is built again.
        execute_process(
            COMMAND ${HOST_TOOLS_DIR}/wrenfield-manifest generate ${manifest} ${gen} ${ARG_BUILT_DIR}
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${output}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    endif()
    set(SETUP_ICON)
    # The product's settings and its rows as whole lists: read, not looped over.
    include(${gen}/payload.cmake)

    set(sources ${PAYLOAD_SOURCES})
    if(PAYLOAD_BUILT)
        list(TRANSFORM PAYLOAD_BUILT PREPEND ${ARG_BUILT_DIR}/ OUTPUT_VARIABLE built)
        list(APPEND sources ${built} product_payload)
    endif()
    set(damage)
    foreach(id ${ARG_DAMAGED})
        list(FIND PAYLOAD_IDS ${id} at)
        list(GET PAYLOAD_PACKED ${at} packed)
        list(APPEND damage COMMAND truncate -s 20 ${gen}/${packed})
    endforeach()
    # One run for the whole payload: it says what it does in two lines, and
    # compresses only what changed, into files named by the installed names
    # (szdd compress-list keeps a record of what it made from what).
    add_custom_command(OUTPUT ${gen}/payload.stamp
        COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}/payload
        COMMAND ${SZDD_TOOL} compress-list ${gen}/payload.list
        ${damage}
        COMMAND ${CMAKE_COMMAND} -E touch ${gen}/payload.stamp
        BYPRODUCTS ${gen}/payload.list.digests
        DEPENDS ${gen}/payload.list ${sources} ${SZDD_TOOL}
        VERBATIM)
    # A target of its own, so that the compression does not wait for the
    # runtime's objects and links, which the setup program's own steps wait for.
    add_custom_target(${name}_payload DEPENDS ${gen}/payload.stamp)
    add_custom_command(OUTPUT ${gen}/292.szdd
        COMMAND ${SZDD_TOOL} compress ${uninstaller_file} ${gen}/292.szdd --last-char e
        DEPENDS ${uninstaller_depends} ${SZDD_TOOL}
        VERBATIM)
    # The payload's resource object: what windres would make of payload.rc,
    # byte for byte, but in time linear in the number of files (windres took
    # seconds for ten thousand, and its time grows with their square).
    set(resources ${gen}/payload.res.obj)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        set(machine i386)
    else()
        set(machine amd64)
    endif()
    add_custom_command(OUTPUT ${resources}
        COMMAND ${RESOBJ_TOOL} --machine ${machine} ${gen}/payload.rc ${resources}
        DEPENDS ${gen}/payload.rc ${gen}/payload.stamp ${gen}/292.szdd ${RESOBJ_TOOL}
        VERBATIM)
    set_source_files_properties(${resources} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

    add_library(${name}_lib OBJECT ${gen}/setup_description.cpp)
    # A description may end before its last fields, which are then zero.
    target_compile_options(${name}_lib PRIVATE ${RUNTIME_FLAGS} -Wno-missing-field-initializers)
    target_link_libraries(${name}_lib PUBLIC ${code})

    # The icon and version record that name the vendor (product.rc): ours
    # from resources/, or the vendor's icon as the manifest tool checked and
    # copied it. A changed icon is checked and copied again.
    if(SETUP_ICON)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SETUP_ICON})
        set_source_files_properties(${gen}/product.rc PROPERTIES OBJECT_DEPENDS ${gen}/product.ico)
    else()
        set_source_files_properties(${gen}/product.rc PROPERTIES
            OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/setup.ico)
    endif()

    add_executable(${name} WIN32 $<TARGET_OBJECTS:setup_program> ${resources} ${gen}/product.rc)
    target_include_directories(${name} PRIVATE ${gen} ${CMAKE_SOURCE_DIR}/resources)
    # No dependency on ${name}_payload as a whole: only the resource object
    # waits for the compression (its DEPENDS), not the rest of the program.
    target_link_libraries(${name} PRIVATE ${name}_lib)
    link_runtime_program(${name})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name})
    stamp_with_build_epoch(${name})
    finish_program(${name})
    seal_setup_program(${name})

    set(${name}_PRODUCT_KEY ${PRODUCT_KEY} PARENT_SCOPE)
    set(${name}_GENERATED ${gen} PARENT_SCOPE)
    set(${name}_PRODUCT_NAME ${PRODUCT_NAME} PARENT_SCOPE)
    set(${name}_SIGN_CERTIFICATE ${SIGN_CERTIFICATE} PARENT_SCOPE)
    set(${name}_SIGN_KEY ${SIGN_KEY} PARENT_SCOPE)
    set(${name}_SIGN_TIMESTAMP_SERVER ${SIGN_TIMESTAMP_SERVER} PARENT_SCOPE)
endfunction()
