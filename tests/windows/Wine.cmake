# The wine server that all test programs of a cross build share. Without one
# that stays, each program starts its own, and wine's background processes
# keep the program's output open for seconds after it ends; so a fixture
# starts a persistent server and boots the prefix with its output on
# /dev/null, and stops that prefix's server when the last test is done.
set(wine_server ${CMAKE_CURRENT_LIST_DIR}/wine-server.sh)
foreach(action start stop)
  add_test(NAME wine.server.${action}
           COMMAND env ${KREL_WINE_ENV} sh ${wine_server} ${action} ${KREL_WINE} ${KREL_WINESERVER})
endforeach()
set_tests_properties(wine.server.start PROPERTIES FIXTURES_SETUP wine_server LABELS wine)
set_tests_properties(wine.server.stop PROPERTIES FIXTURES_CLEANUP wine_server LABELS wine)
# For tests registered elsewhere with add_test, such as the fuzz corpus replays.
set_property(GLOBAL PROPERTY KREL_EMULATOR_FIXTURES wine_server)

# Every GoogleTest program needs that server, whoever registers it.
macro(gtest_discover_tests)
  _gtest_discover_tests(${ARGV} PROPERTIES FIXTURES_REQUIRED wine_server)
endmacro()
