# Win32-layer tests, run under Wine against the build's private prefix: a real
# registry, real processes, real files and folders.
if(WIN32)
  # fake_steam.exe stands in for Steam wherever a test needs a Steam process.
  # It is a GUI-subsystem program so no console window appears under the UI.
  add_executable(fake_steam WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/helpers/fake_steam.cpp)
  target_compile_options(fake_steam PRIVATE ${VARNOCK_WARNINGS})
  set_target_properties(fake_steam PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/helpers)

  # Its path as a Windows program under Wine sees it (Wine maps "/" to drive Z:).
  set(VARNOCK_FAKE_STEAM_EXE "${CMAKE_CURRENT_BINARY_DIR}/helpers/fake_steam.exe")
  string(REPLACE "/" "\\\\" _fake_steam_win "Z:${VARNOCK_FAKE_STEAM_EXE}")

  # varnock_use_fake_steam(TARGET): builds fake_steam before TARGET and gives
  # TARGET the macro VARNOCK_FAKE_STEAM, a narrow string literal with that path.
  function(varnock_use_fake_steam target)
    add_dependencies(${target} fake_steam)
    target_compile_definitions(${target} PRIVATE VARNOCK_FAKE_STEAM="${_fake_steam_win}")
  endfunction()

  varnock_add_test(steam_services_tests
    SOURCES steam_services_test.cpp
    LIBS varnock_steam_win)
  varnock_use_fake_steam(steam_services_tests)
endif()

# Faults injected at each step of the safe file write, and brief locks waited out.
if(WIN32)
  varnock_add_test(file_faults_tests SOURCES file_faults_test.cpp LIBS varnock_steam)
endif()

# The CM prober against loopback stand-ins. probe_exit.exe ends its process with a
# round still open, to show the exit does not wait for it.
if(WIN32)
  add_executable(probe_exit WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/helpers/probe_exit.cpp)
  target_include_directories(probe_exit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(probe_exit PRIVATE varnock_cm_prober)
  target_compile_options(probe_exit PRIVATE ${VARNOCK_WARNINGS})
  set_target_properties(probe_exit PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/helpers)
  string(REPLACE "/" "\\\\" _probe_exit_win "Z:${CMAKE_CURRENT_BINARY_DIR}/helpers/probe_exit.exe")

  varnock_add_test(cm_prober_tests
    SOURCES cm_prober_test.cpp
    LIBS varnock_cm_prober)
  target_include_directories(cm_prober_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(cm_prober_tests probe_exit)
  target_compile_definitions(cm_prober_tests PRIVATE
    VARNOCK_PROBE_EXIT_HELPER=L"${_probe_exit_win}")

  # The soak run of the latency column against the real program (scripts/soak-probe).
  add_executable(soak_probe helpers/soak_probe.cpp)
  target_link_libraries(soak_probe PRIVATE varnock_steam ws2_32)
  target_link_options(soak_probe PRIVATE -municode)
  target_compile_options(soak_probe PRIVATE ${VARNOCK_WARNINGS})
  set_target_properties(soak_probe PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/helpers)

  # One round over the built-in endpoints (or given ones), printed as it arrives.
  add_executable(probe_demo probe_demo.cpp)
  target_link_libraries(probe_demo PRIVATE varnock_cm_prober)
  target_compile_options(probe_demo PRIVATE ${VARNOCK_WARNINGS})
endif()
