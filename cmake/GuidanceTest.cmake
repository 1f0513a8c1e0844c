# guidance_add_test(<name> SOURCES <files...> LIBS <targets...> LABELS <labels...> [TIMEOUT <s>])
# One line per test executable: builds it into build/bin and registers it with CTest.
# Every test runs with its own HOME so that Qt's writable locations point into the build tree,
# never into a user's real data.
function(guidance_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(home ${CMAKE_BINARY_DIR}/testhome/${name})
    set(environment "HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu;QT_QUICK_BACKEND=software;LIBGL_ALWAYS_SOFTWARE=1")
    if(GUIDANCE_SANITIZE)
        # Sanitized runs take longer; the limits are for hangs, not for speed.
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
        list(APPEND environment ${GUIDANCE_SANITIZER_ENVIRONMENT})
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${environment}")
endfunction()
