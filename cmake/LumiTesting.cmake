# lumi_add_test(<ctest name> SOURCES ... [LIBS ...] [DISPLAY] [SCREEN <WxHxD>] [GUI] [THREADS])
#   Builds a QtTest executable and registers it with CTest under the given name
#   (which starts with the source folder: foundation.logging, connection.tcp, ...).
#   DISPLAY runs it under xvfb-run so it gets an X server (SCREEN picks its size, 1280x1024x24
#   by default; -noreset, since an X server resets when its last client leaves, and a connection
#   opened during the reset fails); GUI links Widgets; THREADS marks a test that starts threads (lumi_threaded_test).
set(LUMI_TEST_SUPPORT_DIR ${CMAKE_SOURCE_DIR}/tests/support)
# The environment of every test (and of every program a test starts): the sanitizers' options, and Qt's
# xcb platform without a GL integration. No test draws with OpenGL, and with the GLX integration loaded
# Qt brings in the host's DRI driver, which on some hosts leaks and is unloaded before the leak check,
# leaving a report that names no module (so no suppression can match it). support.no_gl_driver checks
# that every test has this environment and that nothing loads a GL driver in it.
set(LUMI_SANITIZER_OPTIONS "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:detect_stack_use_after_return=1;LSAN_OPTIONS=suppressions=${LUMI_TEST_SUPPORT_DIR}/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${LUMI_TEST_SUPPORT_DIR}/tsan.supp")
set(LUMI_TEST_ENVIRONMENT "QT_XCB_GL_INTEGRATION=none;${LUMI_SANITIZER_OPTIONS}")

# Every test labelled "threads" and the programs they run; CI builds this target in a ThreadSanitizer
# tree and runs `ctest -L threads` there.
add_custom_target(lumi_threaded_tests)

# lumi_threaded_test(<ctest name> <target>...)
#   Labels a test that starts threads (or runs code that does) and adds the programs it runs to
#   lumi_threaded_tests; a test named in LUMI_TSAN_PENDING (tests/CMakeLists.txt) is also labelled
#   tsan_pending.
function(lumi_threaded_test name)
    set_property(TEST ${name} APPEND PROPERTY LABELS threads)
    if(name IN_LIST LUMI_TSAN_PENDING)
        set_property(TEST ${name} APPEND PROPERTY LABELS tsan_pending)
    endif()
    if(ARGN)
        add_dependencies(lumi_threaded_tests ${ARGN})
    endif()
endfunction()

# lumi_test_precompiled(<target>)
#   A test program reuses the tests' precompiled Qt headers (tests/support/pch); lumi_add_test does
#   this itself.
function(lumi_test_precompiled target)
    if(TARGET lumi_test_pch)
        target_precompile_headers(${target} REUSE_FROM lumi_test_pch)
        lumi_skip_pch_for_mocs(${target})
    endif()
endfunction()

function(lumi_add_test name)
    cmake_parse_arguments(T "DISPLAY;GUI;THREADS" "SCREEN" "SOURCES;LIBS" ${ARGN})
    if(NOT T_SCREEN)
        set(T_SCREEN 1280x1024x24)
    endif()
    string(REPLACE "." "_" target "test_${name}")
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE lumi_test_support Qt5::Test ${T_LIBS})
    if(T_GUI)
        target_link_libraries(${target} PRIVATE Qt5::Widgets)
    endif()
    lumi_test_precompiled(${target})
    if(T_DISPLAY)
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 ${T_SCREEN} -noreset" $<TARGET_FILE:${target}>)
    else()
        add_test(NAME ${name} COMMAND ${target})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=${LUMI_TEST_QPA};${LUMI_TEST_ENVIRONMENT}"
        TIMEOUT 600)
    if(T_DISPLAY)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:xcb")
    endif()
    if(T_THREADS)
        lumi_threaded_test(${name} ${target})
    endif()
endfunction()
set(LUMI_TEST_QPA offscreen)

# lumi_add_fuzz_target(fuzz.<target> SOURCES ... [LIBS ...])
#   The sources define LLVMFuzzerTestOneInput; the seed corpus is corpus/<target> beside the calling
#   CMakeLists. In every build a replay program feeds each corpus file to the entry function once,
#   registered with CTest as fuzz.<target>. With LUMI_FUZZ=ON (clang) the libFuzzer program
#   fuzz_<target> is built as well; scripts/fuzz.sh runs it for a bounded time.
function(lumi_add_fuzz_target name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    string(REGEX REPLACE "^fuzz\\." "" target "${name}")
    add_executable(${target}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzReplayMain.cpp)
    target_link_libraries(${target}_replay PRIVATE ${F_LIBS})
    add_test(NAME ${name} COMMAND ${target}_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${target})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${LUMI_TEST_ENVIRONMENT}" TIMEOUT 600)
    if(LUMI_FUZZ)
        add_executable(fuzz_${target} ${F_SOURCES})
        target_link_libraries(fuzz_${target} PRIVATE ${F_LIBS})
        target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endif()
endfunction()

