# Steam configuration rewriting: the KeyValues reader, the decision with its
# token check, and the file step.
varnock_add_test(config_rewriter_tests
  SOURCES keyvalues_test.cpp
          config_plan_test.cpp
          config_rewriter_file_test.cpp
  LIBS varnock_steam)

# The rewriter against a plain copy of the same file.
varnock_add_benchmark(rewriter_bench bench/rewriter_bench.cpp varnock_steam)

# The start run's decisions over a recording stand-in for the window and the system.
varnock_add_test(start_workflow_tests SOURCES start_workflow_test.cpp LIBS varnock_steam)

# The latency probe's decisions, the current pin, the shortcut command line, the
# built-in regions and the merged region catalogue.
varnock_add_test(region_tools_tests
  SOURCES cm_probe_test.cpp current_pin_test.cpp command_line_test.cpp builtin_regions_test.cpp
          region_catalogue_test.cpp
  LIBS varnock_steam)

# The rows make_regions.py refuses (each fails the build) and a tenth one it takes;
# a script, so it runs in the native build only.
if(NOT WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME make_regions_checks
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/make_regions_test.py)
endif()
