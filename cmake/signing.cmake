# Code signing. The environment (WRENFIELD_SIGN_CERTIFICATE and
# WRENFIELD_SIGN_KEY, optionally WRENFIELD_TIMESTAMP_SERVER) or else the
# product manifest's [signing] table names a certificate and key; then the
# uninstaller is signed before it is packed into the setup program, and the
# setup program after it is linked. Without them nothing is signed.
#
# sign_programs(SETUP_TARGET CERTIFICATE KEY SERVER DESCRIPTION), with the
# manifest's values.
function(sign_programs setup certificate key server description)
    if(DEFINED ENV{WRENFIELD_SIGN_CERTIFICATE} OR DEFINED ENV{WRENFIELD_SIGN_KEY})
        set(certificate "$ENV{WRENFIELD_SIGN_CERTIFICATE}")
        set(key "$ENV{WRENFIELD_SIGN_KEY}")
        set(server "$ENV{WRENFIELD_TIMESTAMP_SERVER}")
        foreach(file certificate key)
            string(TOUPPER ${file} name)
            if(NOT IS_ABSOLUTE "${${file}}" OR NOT EXISTS "${${file}}" OR IS_DIRECTORY "${${file}}")
                message(FATAL_ERROR "WRENFIELD_SIGN_${name} must name an existing file by its full path, "
                                    "not '${${file}}'; set both WRENFIELD_SIGN_CERTIFICATE and WRENFIELD_SIGN_KEY")
            endif()
        endforeach()
    endif()

    # The programs are linked again whenever this changes, and signed anew.
    set(settings ${CMAKE_BINARY_DIR}/signing.txt)
    if(certificate)
        find_program(OSSLSIGNCODE osslsigncode REQUIRED)
        file(CONFIGURE OUTPUT ${settings} CONTENT "${certificate}\n${key}\n${server}\n")
        set(depends ${settings} ${certificate} ${key})
    else()
        file(CONFIGURE OUTPUT ${settings} CONTENT "unsigned\n")
        set(depends ${settings})
    endif()

    set(targets ${setup})
    if(TARGET Uninst)
        list(APPEND targets Uninst)
    else()
        # The runtime tree's uninstaller (cmake/runtime-import.cmake), copied
        # and signed as this tree would sign one of its own.
        set(sign)
        if(certificate)
            set(sign COMMAND ${CMAKE_SOURCE_DIR}/scripts/sign-program ${UNINST_FILE}
                     ${certificate} ${key} ${BUILD_EPOCH} ${description} ${server})
        endif()
        add_custom_command(OUTPUT ${UNINST_FILE}
            COMMAND ${CMAKE_COMMAND} -E copy ${RUNTIME_UNINST} ${UNINST_FILE}
            ${sign}
            DEPENDS ${RUNTIME_UNINST} ${depends}
            VERBATIM)
    endif()
    foreach(target ${targets})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${depends})
        if(certificate)
            add_custom_command(TARGET ${target} POST_BUILD
                COMMAND ${CMAKE_SOURCE_DIR}/scripts/sign-program $<TARGET_FILE:${target}>
                        ${certificate} ${key} ${BUILD_EPOCH} ${description} ${server}
                VERBATIM)
        endif()
    endforeach()
endfunction()
