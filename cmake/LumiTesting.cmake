# lumi_add_test(<ctest name> SOURCES ... [LIBS ...] [DISPLAY] [GUI])
#   Builds a QtTest executable and registers it with CTest under the given name
#   (which starts with the source folder: foundation.logging, connection.tcp, ...).
#   DISPLAY runs it under xvfb-run so it gets an X server; GUI links Widgets.
set(LUMI_TEST_SUPPORT_DIR ${CMAKE_SOURCE_DIR}/tests/support)

function(lumi_add_test name)
    cmake_parse_arguments(T "DISPLAY;GUI" "" "SOURCES;LIBS" ${ARGN})
    string(REPLACE "." "_" target "test_${name}")
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE lumi_test_support Qt5::Test ${T_LIBS})
    if(T_GUI)
        target_link_libraries(${target} PRIVATE Qt5::Widgets)
    endif()
    if(T_DISPLAY)
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}>)
    else()
        add_test(NAME ${name} COMMAND ${target})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=${LUMI_TEST_QPA};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1;LSAN_OPTIONS=suppressions=${LUMI_TEST_SUPPORT_DIR}/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${LUMI_TEST_SUPPORT_DIR}/tsan.supp"
        TIMEOUT 600)
    if(T_DISPLAY)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:xcb")
    endif()
endfunction()
set(LUMI_TEST_QPA offscreen)
