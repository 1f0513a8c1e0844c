# -DGUIDANCE_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test --sanitize does it in build-sanitize/). Every report ends the process with an
# error, so a test that provokes one fails; the run-time options for the tests are set where
# the tests are registered (GuidanceTest.cmake).
option(GUIDANCE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(GUIDANCE_SANITIZE)
    set(GUIDANCE_SANITIZE_FLAGS
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${GUIDANCE_SANITIZE_FLAGS})
    add_link_options(${GUIDANCE_SANITIZE_FLAGS})
    # AddressSanitizer writes its reports to files in sanitizer-reports/ (one per process),
    # where scripts/test finds them: a report in a process whose exit status nobody checks must
    # fail the run too. Nothing is suppressed: uninstrumented Qt, the web engine and GStreamer
    # have given no report of their own so far.
    #
    # Leaks are not looked for here. At exit LeakSanitizer finds what lives as long as the
    # process by design (the module registry's modules, the download lists, the update
    # managers, whose holders are destroyed first) and what GLib, D-Bus, fontconfig, GStreamer
    # and the web engine keep until exit; the stacks of those uninstrumented libraries are cut
    # short, so suppressions by library could not be told apart from ours. The fuzz targets
    # look for leaks instead, input by input, where a leak is one that grows.
    set(reports ${CMAKE_BINARY_DIR}/sanitizer-reports)
    file(MAKE_DIRECTORY ${reports})
    set(GUIDANCE_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:log_path=${reports}/asan"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
        # Qt Test ends a test function after 5 minutes; a sanitized web engine test on a busy
        # machine may need longer without hanging.
        "QTEST_FUNCTION_TIMEOUT=900000")
endif()
