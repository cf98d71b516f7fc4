# The setup program's own code, compiled once for every product of the tree:
# it reads the product's description through names and pointers (package/
# setup_description.h), so only the description and the payload differ.
add_library(setup_lib STATIC ${SETUP_SOURCES})
target_include_directories(setup_lib PUBLIC setup)
target_compile_options(setup_lib PRIVATE ${RUNTIME_FLAGS})
target_link_libraries(setup_lib PUBLIC package_lib uuid)
# The entry point and the product-independent resources, likewise.
add_library(setup_program OBJECT setup/main.cpp setup/imports.cpp ${RUNTIME_ENTRY} resources/setup.rc)
target_include_directories(setup_program PRIVATE setup package resources ${COMPACT_MANIFEST_DIR})
target_compile_options(setup_program PRIVATE ${RUNTIME_FLAGS})

# add_setup_program(NAME MANIFEST [BUILT_DIR dir] [DAMAGED id...])
# Makes NAME.exe, the setup program of the product that MANIFEST describes:
# the manifest tool writes its description, payload script and the script of
# its icon and version record (product.rc), szdd
# compresses the payload files in one run and the uninstaller, windres embeds
# them. Also defines NAME_lib, the setup program's functions with that
# product's description, which the tests link. BUILT_DIR holds the product's
# built payload files (made by its target product_payload). DAMAGED cuts the
# named resources short after compression, for tests of a failed expansion.
function(add_setup_program name manifest)
    cmake_parse_arguments(ARG "" "BUILT_DIR" "DAMAGED" ${ARGN})
    set(gen ${CMAKE_BINARY_DIR}/generated/${name})
    file(MAKE_DIRECTORY ${gen})

    # Generated when configuring, so that the payload's rows are known to CMake;
    # a refused manifest stops the build here with the tool's message. Files
    # that do not change are not written again, so nothing is built again.
    execute_process(
        COMMAND ${HOST_TOOLS_DIR}/wrenfield-manifest generate ${manifest} ${gen}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${output}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    set(SETUP_ICON)
    include(${gen}/payload.cmake)

    # The list that szdd compresses in one run: source, output, last character.
    # Built in chunks: appending to one long string or list copies it each
    # time, which made a product of thousands of files take seconds here.
    set(list)
    set(sources)
    set(built FALSE)
    set(chunk)
    set(chunkSources)
    set(count 0)
    foreach(id ${PAYLOAD_IDS})
        if(DEFINED PAYLOAD_${id}_BUILT)
            set(source ${ARG_BUILT_DIR}/${PAYLOAD_${id}_BUILT})
            set(built TRUE)
        else()
            set(source ${PAYLOAD_${id}_SOURCE})
        endif()
        string(REGEX MATCH ".$" lastChar "${PAYLOAD_${id}_NAME}")
        string(APPEND chunk "${source}\t${gen}/${id}.szdd\t${lastChar}\n")
        list(APPEND chunkSources ${source})
        math(EXPR count "${count} + 1")
        if(count EQUAL 200)
            string(APPEND list "${chunk}")
            list(APPEND sources ${chunkSources})
            set(chunk)
            set(chunkSources)
            set(count 0)
        endif()
    endforeach()
    string(APPEND list "${chunk}")
    list(APPEND sources ${chunkSources})
    list(TRANSFORM PAYLOAD_IDS REPLACE "(.+)" "${gen}/\\1.szdd" OUTPUT_VARIABLE packed)
    file(WRITE ${gen}/payload.list.new "${list}")
    file(COPY_FILE ${gen}/payload.list.new ${gen}/payload.list ONLY_IF_DIFFERENT)

    set(damage)
    foreach(id ${ARG_DAMAGED})
        list(APPEND damage COMMAND truncate -s 20 ${gen}/${id}.szdd)
    endforeach()
    if(built)
        list(APPEND sources product_payload)
    endif()
    # One run for the whole payload: it says what it does in two lines, and
    # writes only the outputs that change (szdd compress-list).
    add_custom_command(OUTPUT ${gen}/payload.stamp
        COMMAND ${SZDD_TOOL} compress-list ${gen}/payload.list
        ${damage}
        COMMAND ${CMAKE_COMMAND} -E touch ${gen}/payload.stamp
        BYPRODUCTS ${packed}
        DEPENDS ${gen}/payload.list ${sources} ${SZDD_TOOL}
        VERBATIM)
    add_custom_command(OUTPUT ${gen}/292.szdd
        COMMAND ${SZDD_TOOL} compress $<TARGET_FILE:Uninst> ${gen}/292.szdd --last-char e
        DEPENDS Uninst ${SZDD_TOOL}
        VERBATIM)
    set_source_files_properties(${gen}/payload.rc PROPERTIES
        OBJECT_DEPENDS "${gen}/payload.stamp;${gen}/292.szdd")

    add_library(${name}_lib OBJECT ${gen}/setup_description.cpp)
    # A description may end before its last fields, which are then zero.
    target_compile_options(${name}_lib PRIVATE ${RUNTIME_FLAGS} -Wno-missing-field-initializers)
    target_link_libraries(${name}_lib PUBLIC setup_lib)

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

    add_executable(${name} WIN32 $<TARGET_OBJECTS:setup_program> ${gen}/payload.rc ${gen}/product.rc)
    target_include_directories(${name} PRIVATE ${gen} ${CMAKE_SOURCE_DIR}/resources)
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
