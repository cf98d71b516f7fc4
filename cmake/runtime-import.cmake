# The product-independent part taken from the runtime tree WRENFIELD_RUNTIME_DIR
# (cmake/runtime.cmake built it), as imported targets of the same names: a
# product's tree then compiles its description and resources and links, and
# links again when the runtime tree's files change. The runtime tree is built
# before this one (./build does it).
set(runtime_files ${WRENFIELD_RUNTIME_DIR}/runtime-files.cmake)
if(NOT EXISTS ${runtime_files})
    message(FATAL_ERROR "WRENFIELD_RUNTIME_DIR (${WRENFIELD_RUNTIME_DIR}) holds no runtime-files.cmake: "
                        "configure it with -DWRENFIELD_RUNTIME_ONLY=ON first")
endif()
include(${runtime_files})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${runtime_files})

set(START_IMPORT_LIBRARY ${RUNTIME_START_IMPORT_LIBRARY})

add_library(package_lib STATIC IMPORTED)
set_target_properties(package_lib PROPERTIES
    IMPORTED_LOCATION ${RUNTIME_PACKAGE_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/package
    INTERFACE_LINK_LIBRARIES "${SYSTEM_LIBRARIES}")
add_library(setup_lib STATIC IMPORTED)
set_target_properties(setup_lib PROPERTIES
    IMPORTED_LOCATION ${RUNTIME_SETUP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/setup
    INTERFACE_LINK_LIBRARIES "package_lib;uuid")
add_library(setup_program OBJECT IMPORTED)
set_target_properties(setup_program PROPERTIES IMPORTED_OBJECTS "${RUNTIME_SETUP_OBJECTS}")

# The uninstaller: the runtime tree's, copied, and signed where this product
# signs (cmake/signing.cmake makes the copy).
set(UNINST_FILE ${CMAKE_BINARY_DIR}/Uninst.exe)
set(UNINST_DEPENDS ${UNINST_FILE})
