cmake_minimum_required(VERSION 3.25)

# Fails when TARGET reaches Qt Widgets or Qt PrintSupport.
#   LINKS:   what TARGET links, directly or not, separated by "|" (worked out when the build is configured)
#   PROGRAM: a program built on TARGET without widgets; ldd lists the shared libraries it loads
set(forbidden "Widgets|PrintSupport")

string(REPLACE "|" ";" links "${LINKS}")
if(NOT "Qt6::Core" IN_LIST links)
    message(FATAL_ERROR "The link list of ${TARGET} looks wrong (no Qt6::Core): ${LINKS}")
endif()
foreach(link IN LISTS links)
    if(link MATCHES "${forbidden}")
        message(FATAL_ERROR "${TARGET} links ${link}: it may not use Qt Widgets or Qt PrintSupport.")
    endif()
endforeach()

execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE loaded RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT loaded MATCHES "libQt6Core")
    message(FATAL_ERROR "Could not list what ${PROGRAM} loads:\n${loaded}")
endif()
string(REGEX MATCHALL "libQt6(${forbidden})[^ ]*" loadedForbidden "${loaded}")
if(loadedForbidden)
    message(FATAL_ERROR "${PROGRAM}, built on ${TARGET} without widgets, loads ${loadedForbidden}.")
endif()
message(STATUS "${TARGET} reaches neither Qt Widgets nor Qt PrintSupport.")
