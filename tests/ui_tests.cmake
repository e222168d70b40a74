# The UI layer's tests, and a demo of the main window's layout to look at
# (Windows build only; they run under Wine on a virtual display).
if(WIN32)
  varnock_add_test(ui_kit_tests SOURCES ui_kit_test.cpp LIBS varnock_ui varnock_resources version)
  # The resource test compares the program file's version with project()'s, taken
  # here straight from CMake rather than from the header the resources use.
  add_dependencies(ui_kit_tests varnock)
  target_compile_definitions(ui_kit_tests PRIVATE
    VARNOCK_PROJECT_VERSION="${PROJECT_VERSION}"
    VARNOCK_PROGRAM_EXE=L"Z:$<TARGET_FILE:varnock>")
  varnock_add_test(ui_msgbox_tests SOURCES ui_msgbox_test.cpp
    LIBS varnock_ui varnock_resources oleacc ole32 oleaut32 uuid)
  # The latency column against CM stand-ins on the loopback interface.
  varnock_add_test(ui_latency_tests SOURCES ui_latency_test.cpp LIBS varnock_ui varnock_resources)
  target_include_directories(ui_latency_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(ui_demo WIN32 ui_demo.cpp)
  target_link_libraries(ui_demo PRIVATE varnock_ui varnock_resources)
  target_compile_options(ui_demo PRIVATE ${VARNOCK_WARNINGS})
endif()

# The UI tests put windows on the shared X display; keep them apart from the
# end-to-end tests, which drive the display with real input.
if(WIN32)
  set_tests_properties(ui_kit_tests ui_msgbox_tests ui_latency_tests PROPERTIES RESOURCE_LOCK display)
endif()
