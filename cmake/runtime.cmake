# The product-independent part of the Windows build: the start import
# library, the libraries, the uninstaller and the setup program's own
# objects. Included by windows.cmake where no runtime tree is given; a
# runtime tree (WRENFIELD_RUNTIME_ONLY) builds this alone and lists what it
# made in runtime-files.cmake, for cmake/runtime-import.cmake.

# KERNEL32 too: the programs import from it only what their start calls
# before their lists are loaded (setup/imports.cpp and uninstall/imports.cpp
# name the rest). An entry of the import table takes about 14 bytes more than
# a name in a list (650 bytes in setup), and the jumps to the functions that
# are called in many places are the programs' own (IMPORT_JUMP), with their
# relocations: those of mingw's import library get none in the linked
# program. Their own import library holds just these: from the system's, the
# link would take an import entry for every function the lists name as well
# (before the link-time optimisation, calls show their plain names).
# <name>:<bytes of arguments>.
set(START_IMPORTS ExitProcess:4 GetModuleHandleA:4 GetProcAddress:8 GetSystemDirectoryA:8
    LoadLibraryExA:12 SetDllDirectoryA:4 lstrlenA:4)
set(start_def "LIBRARY KERNEL32.dll\nEXPORTS\n")
foreach(import ${START_IMPORTS})
    string(REPLACE ":" "@" decorated ${import})
    string(REGEX REPLACE ":.*" "" plain ${import})
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        string(APPEND start_def "${decorated}\n")
    else()
        string(APPEND start_def "${plain}\n")
    endif()
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/start_imports/kernel32.def CONTENT "${start_def}")
set(START_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/start_imports/libstart_kernel32.a)
add_custom_command(OUTPUT ${START_IMPORT_LIBRARY}
    COMMAND ${CMAKE_DLLTOOL} -k -d ${CMAKE_BINARY_DIR}/start_imports/kernel32.def -l ${START_IMPORT_LIBRARY}
    DEPENDS ${CMAKE_BINARY_DIR}/start_imports/kernel32.def
    VERBATIM)
add_custom_target(start_imports DEPENDS ${START_IMPORT_LIBRARY})

add_library(package_lib STATIC package/paths.cpp package/folder_removal.cpp package/resources.cpp package/folder_guard.cpp
    package/registry_guard.cpp package/registry_ownership.cpp package/security.cpp package/startup.cpp package/log_digest.cpp
    package/system_imports.cpp package/folder_trust.cpp package/product_lock.cpp package/running_programs.cpp
    package/uninstall_log.cpp)
target_include_directories(package_lib PUBLIC package)
# No lz32: it is loaded at run time from the system folder (package/security.cpp).
target_link_libraries(package_lib PUBLIC ${SYSTEM_LIBRARIES})
target_compile_options(package_lib PRIVATE ${RUNTIME_FLAGS})

add_library(uninstall_lib STATIC
    uninstall/phases.cpp
    uninstall/registry_cleanup.cpp
    uninstall/folder_cleanup.cpp
    uninstall/self_removal.cpp)
target_include_directories(uninstall_lib PUBLIC uninstall)
target_compile_options(uninstall_lib PRIVATE ${RUNTIME_FLAGS})
target_link_libraries(uninstall_lib PUBLIC package_lib)

# The uninstaller program target over the uninstaller's library (the one
# that ships, or a test variant of it).
function(add_uninstaller target library)
    add_executable(${target} WIN32 uninstall/main.cpp uninstall/imports.cpp ${RUNTIME_ENTRY}
        resources/uninstall.rc)
    target_include_directories(${target} PRIVATE resources ${COMPACT_MANIFEST_DIR})
    target_compile_options(${target} PRIVATE ${RUNTIME_FLAGS})
    target_link_libraries(${target} PRIVATE ${library})
    link_runtime_program(${target})
endfunction()
add_uninstaller(Uninst uninstall_lib)
stamp_with_build_epoch(Uninst)
finish_program(Uninst)

set(SETUP_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/integrity.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/setup_window.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/default_locations.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/install.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/deploy.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/upgrade.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/shortcuts.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/register.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/launch.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/unattended.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup/messages.cpp
    ${CMAKE_BINARY_DIR}/messages/packed_messages.h)
# Setup's texts, packed (tools/textpack).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/messages/packed_messages.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/messages
    COMMAND ${TEXTPACK_TOOL} ${CMAKE_BINARY_DIR}/messages/packed_messages.h
    DEPENDS ${TEXTPACK_TOOL}
    VERBATIM)
# The setup program's own code, compiled once for every product of the tree:
# it reads the product's description through names and pointers (package/
# setup_description.h), so only the description and the payload differ.
add_library(setup_lib STATIC ${SETUP_SOURCES})
target_include_directories(setup_lib PUBLIC setup)
target_compile_options(setup_lib PRIVATE ${RUNTIME_FLAGS})
target_link_libraries(setup_lib PUBLIC package_lib uuid)
target_include_directories(setup_lib PRIVATE ${CMAKE_BINARY_DIR}/messages)
# The entry point and the product-independent resources, likewise.
add_library(setup_program OBJECT setup/main.cpp setup/imports.cpp ${RUNTIME_ENTRY} resources/setup.rc)
target_include_directories(setup_program PRIVATE setup package resources ${COMPACT_MANIFEST_DIR})
target_compile_options(setup_program PRIVATE ${RUNTIME_FLAGS})

# The uninstaller that the setup program packs (signed after its link where
# the product signs, cmake/signing.cmake).
set(UNINST_FILE $<TARGET_FILE:Uninst>)
set(UNINST_DEPENDS Uninst)

# What a product tree takes from a runtime tree (whose uninstaller is never
# signed: a product that signs signs its own copy).
if(WRENFIELD_RUNTIME_ONLY)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/runtime-files.cmake CONTENT
"# Made by cmake/runtime.cmake: what this tree built for product trees.
set(RUNTIME_START_IMPORT_LIBRARY \"${START_IMPORT_LIBRARY}\")
set(RUNTIME_PACKAGE_LIBRARY \"$<TARGET_FILE:package_lib>\")
set(RUNTIME_SETUP_LIBRARY \"$<TARGET_FILE:setup_lib>\")
set(RUNTIME_SETUP_OBJECTS \"$<TARGET_OBJECTS:setup_program>\")
set(RUNTIME_UNINST \"$<TARGET_FILE:Uninst>\")
")
endif()
