# End-to-end tests: the real Varnock.exe under Wine on the X display, driven with
# real mouse and keyboard input. They use a Wine prefix of their own, since they
# stop every "steam.exe" of the prefix and own the Steam registry values.
if(WIN32)
  add_executable(window_probe e2e/window_probe.cpp)
  target_compile_options(window_probe PRIVATE ${VARNOCK_WARNINGS})
  target_link_libraries(window_probe PRIVATE comctl32)

  # What a screen reader sees of a window of another process (MSAA).
  add_executable(msaa_probe e2e/msaa_probe.cpp)
  target_compile_options(msaa_probe PRIVATE ${VARNOCK_WARNINGS})
  target_link_options(msaa_probe PRIVATE -municode)
  target_link_libraries(msaa_probe PRIVATE oleacc ole32 oleaut32 uuid)

  # A DLL to plant beside the program under system DLL names; it leaves a marker
  # file when a process loads it.
  add_library(planted_dll SHARED e2e/planted_dll.cpp)
  target_compile_options(planted_dll PRIVATE ${VARNOCK_WARNINGS})
  target_link_options(planted_dll PRIVATE -static-libgcc -static-libstdc++)
  set_target_properties(planted_dll PROPERTIES PREFIX "" OUTPUT_NAME planted)

  # The executable imports only KnownDLLs (no Wine needed: its import table).
  add_test(NAME varnock_imports_only_known_dlls
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:varnock>
      -P ${CMAKE_CURRENT_SOURCE_DIR}/import_check.cmake)

  # Makes the creation of the main window fail from outside (a global CBT hook).
  add_library(veto_window_hook SHARED helpers/veto_window.cpp)
  target_compile_definitions(veto_window_hook PRIVATE VETO_WINDOW_HOOK)
  set_target_properties(veto_window_hook PROPERTIES PREFIX "")
  # Self-contained, and the hook exported by its plain name.
  target_link_options(veto_window_hook PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  add_executable(veto_window WIN32 helpers/veto_window.cpp)
  target_link_options(veto_window PRIVATE -municode)
  foreach(t veto_window_hook veto_window)
    target_compile_options(${t} PRIVATE ${VARNOCK_WARNINGS})
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/helpers)
  endforeach()
  add_dependencies(veto_window veto_window_hook)

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(e2e_prefix ${CMAKE_BINARY_DIR}/e2e-prefix)
  # The prefix is made once, beside the tests that need no display of their own.
  add_test(NAME e2e_prefix_setup COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix ${e2e_prefix})
  set_tests_properties(e2e_prefix_setup PROPERTIES FIXTURES_SETUP e2e_prefix
    FIXTURES_REQUIRED hermetic RESOURCE_LOCK display TIMEOUT 300)
  set(e2e_cases
    test_start_without_region_does_nothing
    test_full_start_pins_region_and_starts_steam
    test_settings_survive_and_show_at_next_start
    test_full_start_without_steam_running
    test_steams_that_ignore_the_request_are_ended_after_the_bound
    test_steam_restarted_at_once_stops_the_run
    test_missing_steam_path
    test_keyboard_tab_enter_and_escape
    test_launch_failure_keeps_window
    test_unpin_from_the_menu
    test_unpin_from_the_command_line
    test_pin_where_no_cm_line_exists
    test_pin_keeps_a_nul_tail_after_the_last_brace
    test_pin_of_a_config_vdf_cut_short
    test_pin_without_config_vdf_writes_a_fresh_tree
    test_config_without_a_steam_block_is_left_and_said
    test_user_region_and_a_replaced_list
    test_about_menu_and_escape
    test_keyboard_alone_does_everything
    test_yes_pins_a_region_that_did_not_answer
    test_no_question_when_no_region_answered
    test_screen_readers_find_every_control_by_name
    test_minimise_from_the_system_menu
    test_about_item_shows_the_version
    test_folders_named_outside_cp936
    test_dlls_planted_beside_the_program_are_not_loaded
    test_latency_column_measures_greeters_and_times_out_the_rest
    test_hostile_cms_count_only_greetings_and_leave_the_window_usable
    test_start_run_while_measuring
    test_current_pin_in_any_endpoint_order
    test_shortcut_pins_the_region_by_name_and_saves_the_options
    test_shortcut_by_number_uses_the_saved_options
    test_shortcut_usage_errors_change_nothing
    test_shortcut_pins_the_fastest_region
    test_fastest_with_no_answer_changes_nothing
    test_shortcut_failure_shows_the_message_and_exits_1
    test_refused_window_is_reported_and_ends_with_its_code)
  foreach(case ${e2e_cases})
    add_test(NAME e2e.${case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_test.py
        --exe $<TARGET_FILE:varnock> --probe $<TARGET_FILE:window_probe>
        --msaa-probe $<TARGET_FILE:msaa_probe>
        --fake-steam $<TARGET_FILE:fake_steam> --planted-dll $<TARGET_FILE:planted_dll>
        --veto $<TARGET_FILE:veto_window> --prefix ${e2e_prefix}
        --data ${CMAKE_CURRENT_SOURCE_DIR}/data/steam E2E.${case})
    # One display, one prefix: the cases run one after another.
    set_tests_properties(e2e.${case} PROPERTIES RESOURCE_LOCK display TIMEOUT 180
      FIXTURES_REQUIRED "hermetic;e2e_prefix")
  endforeach()
endif()
