# The PostgreSQL school server of the tests: the fixture "school_server" starts a private cluster
# in build/school-server (scripts/school-server, unprivileged, 127.0.0.1, a free port) before the
# first test that needs it and stops it after the last, so `ctest -L server` runs on its own.
# Included by each test folder that needs it; the fixture itself is made once.
set(SCHOOL_SERVER_DIR ${CMAKE_BINARY_DIR}/school-server)
get_property(school_server_made GLOBAL PROPERTY GUIDANCE_SCHOOL_SERVER_FIXTURE)
if(NOT school_server_made)
set_property(GLOBAL PROPERTY GUIDANCE_SCHOOL_SERVER_FIXTURE TRUE)
add_test(NAME school_server_start
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/school-server --fresh ${SCHOOL_SERVER_DIR})
set_tests_properties(school_server_start PROPERTIES
    FIXTURES_SETUP school_server LABELS "data;server" TIMEOUT 120)
add_test(NAME school_server_stop
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/school-server --stop ${SCHOOL_SERVER_DIR})
set_tests_properties(school_server_stop PROPERTIES
    FIXTURES_CLEANUP school_server LABELS "data;server" TIMEOUT 120)
endif()

# What a test needs to find the server: the file with its --school address, and its password file.
set(SCHOOL_SERVER_ENVIRONMENT
    "CLASSROOM_TEST_SCHOOL_SERVER=${SCHOOL_SERVER_DIR}/school-url"
    "PGPASSFILE=${SCHOOL_SERVER_DIR}/pgpass")

# guidance_add_server_run(<test>): runs the test executable <test> once more against the school
# server, as <test>-server, with its own home, the labels of <test> plus "server", and the fixture.
function(guidance_add_server_run name)
    get_test_property(${name} ENVIRONMENT environment)
    get_test_property(${name} LABELS labels)
    get_test_property(${name} TIMEOUT timeout)
    string(REPLACE "testhome/${name}" "testhome/${name}-server" environment "${environment}")
    add_test(NAME ${name}-server COMMAND ${name})
    set_tests_properties(${name}-server PROPERTIES
        LABELS "${labels};server"
        TIMEOUT ${timeout}
        FIXTURES_REQUIRED school_server
        ENVIRONMENT "${environment};${SCHOOL_SERVER_ENVIRONMENT}")
endfunction()

# guidance_require_school_server(<test>): a test that runs against the school server only.
function(guidance_require_school_server name)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${SCHOOL_SERVER_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED school_server)
endfunction()
