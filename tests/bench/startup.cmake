# Start-up timing (scripts/bench-startup): a baseline program with the same native
# controls as the main window, and the poller that times both. Windows build only.
if(WIN32)
  add_executable(startup_baseline WIN32 ${CMAKE_CURRENT_LIST_DIR}/startup_baseline.cpp)
  target_link_libraries(startup_baseline PRIVATE varnock_resources comctl32)
  target_link_options(startup_baseline PRIVATE -municode)
  target_compile_options(startup_baseline PRIVATE ${VARNOCK_WARNINGS})

  add_executable(startup_poller ${CMAKE_CURRENT_LIST_DIR}/startup_poller.cpp)
  target_link_options(startup_poller PRIVATE -municode)
  target_compile_options(startup_poller PRIVATE ${VARNOCK_WARNINGS})
  set_target_properties(startup_baseline startup_poller PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/bench)
endif()
