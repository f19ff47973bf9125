# Every Windows test runs under wine, in a prefix of the build tree's own and
# on an X display of its own. A CTest fixture starts that session (wine's
# server and services, Xvfb) before the first test and ends it after the last.
find_program(WINE wine REQUIRED)
find_program(WINESERVER wineserver REQUIRED)
find_program(XVFB Xvfb REQUIRED)
set(KOLVANE_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)
set(KOLVANE_WINE_SESSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine_session.sh)

add_test(NAME wine_session_start
  COMMAND bash ${KOLVANE_WINE_SESSION_SCRIPT} start ${KOLVANE_WINE_SESSION})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 180)
add_test(NAME wine_session_stop
  COMMAND bash ${KOLVANE_WINE_SESSION_SCRIPT} stop ${KOLVANE_WINE_SESSION})
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)

# kolvane_add_wine_test(NAME COMMAND...): COMMAND run in the session, with
# WINEPREFIX and DISPLAY set; an .exe as COMMAND runs through wine.
function(kolvane_add_wine_test name)
  add_test(NAME ${name} COMMAND bash ${KOLVANE_WINE_SESSION_SCRIPT} run ${KOLVANE_WINE_SESSION} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session TIMEOUT 300)
endfunction()
