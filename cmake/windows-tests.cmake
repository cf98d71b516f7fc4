# Windows tests: GoogleTest cross-compiled, run under Wine through wine-run.
# A 64-bit prefix for both builds: the 32-bit programs run there as nearly
# every user runs them, under WoW64 (Program Files (x86), the registry's
# 32-bit view). The 64-bit loader hands 32-bit programs to the 32-bit one.
# WINE_ARCH=win32 runs a 32-bit build in a 32-bit prefix instead.
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(WINE_ARCH win64 CACHE STRING "The tests' Wine prefix: win64, or win32 for a 32-bit build")
set_property(CACHE WINE_ARCH PROPERTY STRINGS win64 win32)
if(WINE_ARCH STREQUAL "win64")
    set(WINE_LOADER /usr/lib/wine/wine64)
elseif(WINE_ARCH STREQUAL "win32" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(WINE_LOADER /usr/lib/wine/wine)
else()
    message(FATAL_ERROR "WINE_ARCH ${WINE_ARCH} cannot run ${CMAKE_SYSTEM_PROCESSOR} programs")
endif()
# Debian's script: the 64-bit server where it is installed, which serves both.
set(WINE_SERVER /usr/lib/wine/wineserver)
# Where the kernel refuses 32-bit programs, qemu runs Wine's 32-bit side, with
# this library preloaded (scripts/emul32/preload.c; ./test builds it). Both
# trees need it: the prefix's own setup starts 32-bit programs too.
set(I386_PRELOAD "" CACHE FILEPATH "The library that 32-bit programs load under qemu, if emulated")
set(EMULATED "")
if(I386_PRELOAD AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(EMULATED qemu)
endif()
configure_file(cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# The setup program as shipped (the i686 build), checked as a file.
set(SHIPPED_SETUP "" CACHE FILEPATH "The shipped Setup.exe whose resources the tests check")
set(SHIPPED_UNINST "" CACHE FILEPATH "The shipped Uninst.exe whose resources the tests check")
set(SHIPPED_SETUP_WITHOUT_PAYLOAD "" CACHE FILEPATH
    "The shipped Setup-without-payload.exe, whose size the tests check")

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

add_library(test_support STATIC tests/support/windriver.cpp tests/support/quiet_run.cpp tests/support/fixtures.cpp
    tests/support/machine.cpp tests/support/interruption.cpp)
target_include_directories(test_support PUBLIC tests/support)
# In each test program itself, ahead of the import libraries: failures reach
# no debugger (tests/support/debug_output.cpp says why).
target_sources(test_support INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/debug_output.cpp)
target_link_libraries(test_support PUBLIC gtest ole32 uuid shell32)

# The compressor, built for Windows so that the platform's LZ32 can judge its output.
add_library(szdd_win STATIC tools/szdd/szdd.cpp tools/szdd/compress.cpp tools/szdd/match_finder.cpp)
target_include_directories(szdd_win PUBLIC tools/szdd)

# A small SZDD file for the test program's own package resources.
set(FIXTURE_ORIGINAL ${CMAKE_CURRENT_SOURCE_DIR}/resources/setup.ico)
set(FIXTURE_DIR ${CMAKE_BINARY_DIR}/fixtures)
add_custom_command(OUTPUT ${FIXTURE_DIR}/fixture.szdd
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FIXTURE_DIR}
    COMMAND ${SZDD_TOOL} compress ${FIXTURE_ORIGINAL} ${FIXTURE_DIR}/fixture.szdd --last-char o
    DEPENDS ${FIXTURE_ORIGINAL} ${SZDD_TOOL})
set_source_files_properties(tests/win/package_test.rc PROPERTIES
    OBJECT_DEPENDS ${FIXTURE_DIR}/fixture.szdd)

# Functions of the programs, called directly.
add_executable(win_tests
    tests/win/paths_test.cpp
    tests/win/default_locations_test.cpp
    tests/win/setup_arguments_test.cpp
    tests/win/package_resources_test.cpp
    tests/win/security_test.cpp
    tests/win/folder_trust_test.cpp
    tests/win/deploy_test.cpp
    tests/win/shipped_setup_test.cpp
    tests/win/startup_test.cpp
    tests/win/imports_test.cpp
    tests/win/budget_test.cpp
    tests/win/product_identity_test.cpp
    tests/win/messages_test.cpp
    tests/win/package_test.rc)
target_include_directories(win_tests PRIVATE ${FIXTURE_DIR} ${CMAKE_SOURCE_DIR}/uninstall)
target_compile_definitions(win_tests PRIVATE
    WRENFIELD_FIXTURE_SZDD="${FIXTURE_DIR}/fixture.szdd"
    WRENFIELD_FIXTURE_ORIGINAL="${FIXTURE_ORIGINAL}")
target_link_libraries(win_tests PRIVATE Setup_lib szdd_win test_support gtest_main version imagehlp ole32 oleaut32 uuid)
target_link_options(win_tests PRIVATE -static)

# The uninstaller's functions (a program of their own: both programs have a Caption).
add_executable(uninstall_tests tests/win/uninstall_test.cpp)
target_link_libraries(uninstall_tests PRIVATE uninstall_lib test_support gtest_main)
target_link_options(uninstall_tests PRIVATE -static)

# Links to folders, made on the Linux side; the race's attacker is a Linux
# program, built with the host's compiler.
find_program(HOST_C_COMPILER NAMES cc gcc REQUIRED)
set(SWAP_WATCHER ${CMAKE_BINARY_DIR}/swap-watcher)
add_custom_command(OUTPUT ${SWAP_WATCHER}
    COMMAND ${HOST_C_COMPILER} -O2 -Wall -o ${SWAP_WATCHER}
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/swap_watcher.c
    DEPENDS tests/win/swap_watcher.c)
add_custom_target(swap_watcher ALL DEPENDS ${SWAP_WATCHER})
add_executable(link_tests tests/win/link_test.cpp)
target_link_libraries(link_tests PRIVATE uninstall_lib test_support gtest_main)
target_link_options(link_tests PRIVATE -static)
add_dependencies(link_tests swap_watcher)
add_test(NAME RemoveFolderTree.Links
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/with-links.sh
                 ${CMAKE_BINARY_DIR}/wine-run $<TARGET_FILE:link_tests> ${SWAP_WATCHER})
set_tests_properties(RemoveFolderTree.Links PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# The folder guard on links to the prefix's own folders.
add_executable(guard_link_tests tests/win/guard_link_test.cpp)
target_link_libraries(guard_link_tests PRIVATE uninstall_lib test_support gtest_main)
target_link_options(guard_link_tests PRIVATE -static)
add_test(NAME CheckFolder.Links
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/with-guard-links.sh
                 ${CMAKE_BINARY_DIR}/wine-run $<TARGET_FILE:guard_link_tests>)
set_tests_properties(CheckFolder.Links PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# Yes to the restart question, in a prefix of its own.
add_executable(restart_tests tests/restart/restart_test.cpp)
target_link_libraries(restart_tests PRIVATE test_support gtest_main)
target_link_options(restart_tests PRIVATE -static)
add_dependencies(restart_tests Uninst product_payload)
add_test(NAME Restart.YesRestartsTheMachineAfterTheCleanup
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/restart/in-own-prefix.sh
                 ${CMAKE_BINARY_DIR}/wine-run ${CMAKE_BINARY_DIR}/restart-prefix
                 $<TARGET_FILE:restart_tests>)
set_tests_properties(Restart.YesRestartsTheMachineAfterTheCleanup PROPERTIES TIMEOUT 600)

# Setup on a drive that fills up, mounted for the test as S:.
add_executable(small_drive_tests tests/small_drive/small_drive_test.cpp)
target_link_libraries(small_drive_tests PRIVATE test_support gtest_main)
target_link_options(small_drive_tests PRIVATE -static)
add_dependencies(small_drive_tests TinkerboxSetup Uninst)
add_test(NAME SmallDrive.SetupStopsWithACodeAndTheNextRunCompletes
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/small_drive/with-small-drive.sh
                 ${CMAKE_BINARY_DIR}/wine-run ${CMAKE_BINARY_DIR}/wineprefix $<TARGET_FILE:small_drive_tests>)
set_tests_properties(SmallDrive.SetupStopsWithACodeAndTheNextRunCompletes PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 300 SKIP_RETURN_CODE 77)

# The real programs, driven through their windows.
file(GLOB E2E_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.cpp)
add_executable(e2e_tests ${E2E_SOURCES})
target_link_libraries(e2e_tests PRIVATE test_support gtest_main)
target_link_options(e2e_tests PRIVATE -static)
add_dependencies(e2e_tests Setup TinkerboxSetup BrokenboxSetup QuireboxSetup CrowdboxSetup Uninst
                 Upgradebox1Setup Upgradebox2Setup GlyphboxSetup CyrilboxSetup
                 TinkerboxKillPointsSetup Upgradebox2KillPointsSetup)
target_link_libraries(e2e_tests PRIVATE ole32 uuid shell32)

# A library that leaves a marker file wherever it is loaded, planted under
# common names beside the programs; and a program that loads any name from
# its own folder, to show that such a library does run there.
add_library(planted_marker MODULE tests/planting/marker.c)
set_target_properties(planted_marker PROPERTIES PREFIX "" OUTPUT_NAME marker)
target_link_options(planted_marker PRIVATE -static)
add_executable(planting_probe tests/planting/probe.c)
target_link_options(planting_probe PRIVATE -static)
# A program that only waits: the product running, from its main file's place.
add_executable(linger tests/support/linger.c)
target_link_options(linger PRIVATE -static)
add_dependencies(e2e_tests planted_marker planting_probe linger)
target_compile_definitions(e2e_tests PRIVATE
    WRENFIELD_MARKER_DLL="$<TARGET_FILE:planted_marker>"
    WRENFIELD_PLANTING_PROBE="$<TARGET_FILE:planting_probe>"
    WRENFIELD_LINGER="$<TARGET_FILE:linger>")

# The programs' test variants, with a kill point at each step boundary of
# their sequences (package/kill_point.h): the same sources compiled again
# with WRENFIELD_KILL_POINTS, which nothing that ships is. The shipped
# programs stay byte for byte what they are, and the kill points cost them
# nothing.
get_target_property(package_sources package_lib SOURCES)
add_library(package_lib_killpoints STATIC ${package_sources} package/kill_point.cpp)
target_include_directories(package_lib_killpoints PUBLIC package)
target_link_libraries(package_lib_killpoints PUBLIC ${SYSTEM_LIBRARIES})
target_compile_options(package_lib_killpoints PRIVATE ${RUNTIME_FLAGS})
target_compile_definitions(package_lib_killpoints PUBLIC WRENFIELD_KILL_POINTS)
get_target_property(uninstall_sources uninstall_lib SOURCES)
add_library(uninstall_lib_killpoints STATIC ${uninstall_sources})
target_include_directories(uninstall_lib_killpoints PUBLIC uninstall)
target_compile_options(uninstall_lib_killpoints PRIVATE ${RUNTIME_FLAGS})
target_link_libraries(uninstall_lib_killpoints PUBLIC package_lib_killpoints)
add_uninstaller(UninstKillPoints uninstall_lib_killpoints)
set_target_properties(UninstKillPoints PROPERTIES OUTPUT_NAME Uninst-killpoints)
add_library(setup_lib_killpoints STATIC ${SETUP_SOURCES})
target_include_directories(setup_lib_killpoints PUBLIC setup)
# And whatever else the shipped library's code includes (setup's packed messages).
get_target_property(setup_includes setup_lib INCLUDE_DIRECTORIES)
target_include_directories(setup_lib_killpoints PRIVATE ${setup_includes})
target_compile_options(setup_lib_killpoints PRIVATE ${RUNTIME_FLAGS})
target_link_libraries(setup_lib_killpoints PUBLIC package_lib_killpoints uuid)

# More products for the end-to-end tests.
add_setup_program(TinkerboxSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/tinkerbox/product.toml)
# The same program signed after the build, as a vendor signs it, with a
# throwaway certificate.
find_program(OPENSSL openssl REQUIRED)
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
set(SIGNED_TINKERBOX ${CMAKE_BINARY_DIR}/signed/TinkerboxSetup.exe)
add_custom_command(OUTPUT ${SIGNED_TINKERBOX}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/signed
    COMMAND ${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Wrenfield-Test-Signing
            -addext extendedKeyUsage=codeSigning -keyout ${CMAKE_BINARY_DIR}/signed/key.pem
            -out ${CMAKE_BINARY_DIR}/signed/cert.pem
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:TinkerboxSetup> ${SIGNED_TINKERBOX}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/sign-program ${SIGNED_TINKERBOX} ${CMAKE_BINARY_DIR}/signed/cert.pem
            ${CMAKE_BINARY_DIR}/signed/key.pem ${BUILD_EPOCH} Tinkerbox
    DEPENDS TinkerboxSetup ${CMAKE_SOURCE_DIR}/scripts/sign-program
    VERBATIM)
add_custom_target(signed_tinkerbox DEPENDS ${SIGNED_TINKERBOX})
add_dependencies(e2e_tests signed_tinkerbox)
add_setup_program(QuireboxSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/quirebox/product.toml)
# Two versions of one product, for upgrades.
add_setup_program(Upgradebox1Setup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/upgradebox/v1/product.toml)
add_setup_program(Upgradebox2Setup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/upgradebox/v2/product.toml)
# Names beyond ASCII: a product of code page 1252 with a name of 204 characters,
# and one of code page 1251, which a system of 1252 refuses.
add_setup_program(GlyphboxSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/glyphbox/product.toml)
add_setup_program(CyrilboxSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/cyrilbox/product.toml)
# Test variants with kill points, for the tests that kill at each step.
add_setup_program(TinkerboxKillPointsSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/tinkerbox/product.toml
                  KILL_POINTS)
add_setup_program(Upgradebox2KillPointsSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/upgradebox/v2/product.toml
                  KILL_POINTS)
# A product that names its vendor in every way the version record and icon can.
add_setup_program(MarkboxSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/markbox/product.toml)
target_compile_definitions(win_tests PRIVATE WRENFIELD_MARKBOX_SETUP="$<TARGET_FILE:MarkboxSetup>")
add_dependencies(win_tests MarkboxSetup TinkerboxSetup)
add_setup_program(BrokenboxSetup ${CMAKE_CURRENT_SOURCE_DIR}/tests/products/brokenbox/product.toml
                  DAMAGED 601)
# And one of many files, written into the build tree, for a long install.
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/products/crowdbox/crowdbox.cmake)
set(CROWDBOX_DIR ${CMAKE_BINARY_DIR}/products/crowdbox)
make_crowdbox(${CROWDBOX_DIR})
add_setup_program(CrowdboxSetup ${CROWDBOX_DIR}/product.toml)

# Where the programs under test are, as Linux paths.
target_compile_definitions(test_support PUBLIC
    WRENFIELD_SETUP="$<TARGET_FILE:Setup>"
    WRENFIELD_TINKERBOX_SETUP="$<TARGET_FILE:TinkerboxSetup>"
    WRENFIELD_BROKENBOX_SETUP="$<TARGET_FILE:BrokenboxSetup>"
    WRENFIELD_SIGNED_TINKERBOX_SETUP="${SIGNED_TINKERBOX}"
    WRENFIELD_QUIREBOX_SETUP="$<TARGET_FILE:QuireboxSetup>"
    WRENFIELD_UPGRADEBOX1_SETUP="$<TARGET_FILE:Upgradebox1Setup>"
    WRENFIELD_UPGRADEBOX2_SETUP="$<TARGET_FILE:Upgradebox2Setup>"
    WRENFIELD_TINKERBOX_KILLPOINTS_SETUP="$<TARGET_FILE:TinkerboxKillPointsSetup>"
    WRENFIELD_UPGRADEBOX2_KILLPOINTS_SETUP="$<TARGET_FILE:Upgradebox2KillPointsSetup>"
    WRENFIELD_CROWDBOX_SETUP="$<TARGET_FILE:CrowdboxSetup>"
    WRENFIELD_GLYPHBOX_SETUP="$<TARGET_FILE:GlyphboxSetup>"
    WRENFIELD_CYRILBOX_SETUP="$<TARGET_FILE:CyrilboxSetup>"
    WRENFIELD_CROWDBOX_DIR="${CROWDBOX_DIR}"
    WRENFIELD_CROWDBOX_SMALL=${CROWDBOX_SMALL}
    WRENFIELD_CROWDBOX_LARGE=${CROWDBOX_LARGE}
    WRENFIELD_UNINST="$<TARGET_FILE:Uninst>"
    WRENFIELD_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    WRENFIELD_SHIPPED_SETUP="${SHIPPED_SETUP}"
    WRENFIELD_SHIPPED_UNINST="${SHIPPED_UNINST}"
    WRENFIELD_SHIPPED_SETUP_WITHOUT_PAYLOAD="${SHIPPED_SETUP_WITHOUT_PAYLOAD}"
    WRENFIELD_PRODUCT_BINARY_DIR="${PRODUCT_BINARY_DIR}")
if(TARGET product_payload)
    add_dependencies(e2e_tests product_payload)
endif()

add_test(NAME wine.start COMMAND ${CMAKE_BINARY_DIR}/wine-run --start)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine.stop COMMAND ${CMAKE_BINARY_DIR}/wine-run --stop)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

foreach(suite win_tests uninstall_tests e2e_tests)
    gtest_discover_tests(${suite}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
endforeach()
