# Windows build: the setup program, and with WRENFIELD_TESTS its tests under Wine.
enable_language(RC)
include(cmake/reproducible.cmake)
option(WRENFIELD_TESTS "Build the Windows tests and run them under Wine" OFF)

# Every product has a build folder of its own: the compiler cache hands a new
# one the objects of the runtime that another folder compiled from the same
# sources with the same flags. The objects do not depend on the folder (the
# prefix maps above make its paths "."), so the cache disregards those maps.
find_program(CCACHE ccache)
# env, not cmake -E env: a hit then takes 50 ms rather than 140, a second of
# a new product tree's cold build.
find_program(ENV_PROGRAM env)
if(CCACHE AND ENV_PROGRAM)
    set(launcher ${ENV_PROGRAM} CCACHE_DIR=${CMAKE_SOURCE_DIR}/_build/ccache
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 "CCACHE_IGNOREOPTIONS=-ffile-prefix-map=*"
        ${CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# Size is a goal: small code, no exceptions or RTTI, static and stripped.
# -Oz: -Os, and smaller instructions where they are slower (push and pop of
# constants, string instructions).
set(RUNTIME_FLAGS -Oz -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections
    -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # Arguments pushed rather than stored, no frame pointer, the stack kept
    # at the 4-byte alignment that Windows gives, calls that return rather
    # than jump: with -Oz, 9.3 KB of code in the setup program instead of
    # 12.1. (The 64-bit calling convention needs the stored form.) gcc
    # stores the arguments all the same while it probes the stack for large
    # frames; so it does not, and no frame may be large enough to pass over
    # the stack's 4 KiB guard page. Data aligned only as the ABI asks (gcc
    # aligns large arrays to 32 bytes for vector loads we never make): no
    # fill between the constants. A function called from one place stays a
    # function: folded into a large caller it keeps fewer values in
    # registers (60 bytes less code in the setup program). A switch is a
    # row of comparisons, not a table of addresses that each need a
    # relocation (8 bytes less code and 8 of relocations in setup).
    list(APPEND RUNTIME_FLAGS -fomit-frame-pointer -mno-accumulate-outgoing-args -mno-stack-arg-probe
         -Werror=frame-larger-than=4000 -mpreferred-stack-boundary=2 -fno-optimize-sibling-calls
         -fno-inline-functions-called-once -malign-data=abi -fno-jump-tables)
endif()
# Optimised across files at the link: 1.4 KB less code in the setup program.
# The libraries keep their ordinary code as well, for the tests that link them.
list(APPEND RUNTIME_FLAGS -flto -ffat-lto-objects)
# A few functions are called straight, through a jump of their own.
list(APPEND RUNTIME_FLAGS -include ${CMAKE_SOURCE_DIR}/package/direct_calls.h)
# The programs start at their own entry point (package/entry.cpp), without the C
# runtime's start-up code; unused functions are dropped.
# No auto-import: a call to a function declared without its import that no
# jump of ours answers would be patched at run time by start-up code that
# the programs do not have (package/direct_calls.h); it fails the link.
set(RUNTIME_LINK -static -s -mwindows -nostartfiles -Wl,--gc-sections -Wl,--disable-auto-import
    ${RUNTIME_FLAGS})
set(RUNTIME_ENTRY ${CMAKE_SOURCE_DIR}/package/entry.cpp)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # Constants and imports in the code's section (cmake/pe-i686.ld).
    list(APPEND RUNTIME_LINK -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/pe-i686.ld)
endif()

# The programs import KERNEL32 alone: every other library they load
# themselves (package/system_imports.h). So they are linked without the
# system's import libraries, and a call that no list names fails the link;
# the libraries' other users, the tests, take the import libraries.
set(SYSTEM_LIBRARIES
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:RUNTIME_PROGRAM>>>:user32;advapi32;shell32;ole32;oleaut32;comctl32>")
# CMake would add a list of them to every link; gcc adds its own to others.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
function(link_runtime_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_PROGRAM ON)
    target_link_options(${target} PRIVATE ${RUNTIME_LINK} -nodefaultlibs)
    target_link_libraries(${target} PRIVATE ${START_IMPORT_LIBRARY} gcc)
    if(TARGET start_imports)
        add_dependencies(${target} start_imports)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${START_IMPORT_LIBRARY})
endfunction()

# Links a program of ours again when the section layout changes, and then
# makes sure a 32-bit one's header checksum is the file's (tools/peheaders),
# before anything signs or packs it. Its headers and DOS program stay as the
# linker made them.
function(finish_program target)
    if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        return()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${CMAKE_SOURCE_DIR}/cmake/pe-i686.ld ${PEHEADERS_TOOL})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${PEHEADERS_TOOL} $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# Seals a setup program as it is, after finish_program and before anything
# signs it (tools/peheaders --seal): the program refuses to run when what it
# holds is not what the build sealed.
function(seal_setup_program target)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PEHEADERS_TOOL})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${PEHEADERS_TOOL} --seal $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# The host tools that make the payload (szdd, wrenfield-manifest).
set(HOST_TOOLS_DIR "" CACHE PATH "Folder of the host tools built by the host build")
if(NOT EXISTS ${HOST_TOOLS_DIR}/szdd)
    message(FATAL_ERROR "HOST_TOOLS_DIR must name the host build's bin folder (with szdd)")
endif()
set(SZDD_TOOL ${HOST_TOOLS_DIR}/szdd)
set(PEHEADERS_TOOL ${HOST_TOOLS_DIR}/peheaders)
set(RESOBJ_TOOL ${HOST_TOOLS_DIR}/resobj)
set(TEXTPACK_TOOL ${HOST_TOOLS_DIR}/textpack)
foreach(tool ${PEHEADERS_TOOL} ${RESOBJ_TOOL} ${TEXTPACK_TOOL})
    if(NOT EXISTS ${tool})
        get_filename_component(tool ${tool} NAME)
        message(FATAL_ERROR "HOST_TOOLS_DIR has no ${tool}: build the host tools again")
    endif()
endforeach()

# The application manifest ships without its comments and indentation: they
# tell Windows nothing and cost both programs a file sector.
file(READ ${CMAKE_SOURCE_DIR}/resources/program.manifest manifest_text)
string(REGEX REPLACE "<!--[^>]*-->" "" manifest_text "${manifest_text}")
string(REGEX REPLACE ">[ \t\r\n]+" ">" manifest_text "${manifest_text}")
string(REGEX REPLACE "[ \t\r\n]+" " " manifest_text "${manifest_text}")
set(COMPACT_MANIFEST_DIR ${CMAKE_BINARY_DIR}/manifest)
file(CONFIGURE OUTPUT ${COMPACT_MANIFEST_DIR}/compact.manifest CONTENT "${manifest_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/resources/program.manifest)

# The resource scripts embed these files; CMake does not see that by itself.
set_source_files_properties(resources/setup.rc resources/uninstall.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/setup.ico;${COMPACT_MANIFEST_DIR}/compact.manifest")

# The product-independent part: the libraries, the uninstaller and the setup
# program's own objects, built in this tree or taken from a runtime tree.
# ./build keeps one runtime tree per architecture for all products
# (_build/runtime/<arch>, WRENFIELD_RUNTIME_ONLY), so that a new product's
# tree compiles and links only what is the product's own.
set(WRENFIELD_RUNTIME_DIR "" CACHE PATH "A runtime tree to take the product-independent part from")
option(WRENFIELD_RUNTIME_ONLY "Build the product-independent part alone, for product trees to take" OFF)
if(WRENFIELD_RUNTIME_DIR)
    include(cmake/runtime-import.cmake)
else()
    include(cmake/runtime.cmake)
endif()
if(WRENFIELD_RUNTIME_ONLY)
    return()
endif()

# The product whose setup program this build makes.
set(PRODUCT_MANIFEST ${CMAKE_SOURCE_DIR}/products/fernwickhold/product.toml
    CACHE FILEPATH "The product manifest")
get_filename_component(PRODUCT_DIR ${PRODUCT_MANIFEST} DIRECTORY)
set(PRODUCT_BINARY_DIR ${CMAKE_BINARY_DIR}/product)
if(EXISTS ${PRODUCT_DIR}/CMakeLists.txt)
    # Builds the product's own payload files into PRODUCT_BINARY_DIR.
    add_subdirectory(${PRODUCT_DIR} ${PRODUCT_BINARY_DIR})
endif()

include(cmake/setup-program.cmake)
# ./build runs the manifest tool itself before the build: one read of the
# manifest for both.
option(MANIFEST_GENERATED "./build has written the product's generated files" OFF)
set(generated)
if(MANIFEST_GENERATED)
    set(generated GENERATED)
endif()
add_setup_program(Setup ${PRODUCT_MANIFEST} BUILT_DIR ${PRODUCT_BINARY_DIR} ${generated})
# The same program linked without the payload's resource script: without the
# packed files, the packed uninstaller, the files' digests and their resource
# entries. Its size is what the 32 KiB budget counts (tests/win/budget_test.cpp).
# The product's icon and version record are the program's own, not payload:
# it keeps them.
add_executable(SetupWithoutPayload WIN32 setup/main.cpp setup/imports.cpp ${RUNTIME_ENTRY}
    resources/setup.rc ${Setup_GENERATED}/product.rc)
target_include_directories(SetupWithoutPayload PRIVATE resources ${COMPACT_MANIFEST_DIR} ${Setup_GENERATED})
target_compile_options(SetupWithoutPayload PRIVATE ${RUNTIME_FLAGS})
target_link_libraries(SetupWithoutPayload PRIVATE Setup_lib)
link_runtime_program(SetupWithoutPayload)
set_target_properties(SetupWithoutPayload PROPERTIES OUTPUT_NAME Setup-without-payload)
stamp_with_build_epoch(SetupWithoutPayload)
finish_program(SetupWithoutPayload)
seal_setup_program(SetupWithoutPayload)
include(cmake/signing.cmake)
sign_programs(Setup "${Setup_SIGN_CERTIFICATE}" "${Setup_SIGN_KEY}" "${Setup_SIGN_TIMESTAMP_SERVER}"
              "${Setup_PRODUCT_NAME}")

if(WRENFIELD_TESTS)
    include(cmake/windows-tests.cmake)
endif()
