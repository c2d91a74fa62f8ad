# The batch run: its logic over fakes, and many runs over real folders with injected failures.
korvane_add_test(run_batch_tests
  SOURCES run_batch_test.cpp
  LIBS korvane_window_run)

korvane_add_test(run_batch_fault_tests
  SOURCES run_batch_fault_test.cpp run_batch_kill_test.cpp ${PROJECT_SOURCE_DIR}/tests/e2e/folder_snapshot.cpp
  LIBS korvane_window_run korvane_fs korvane_names korvane_journal korvane_undo)

# Runs of the window, of korvane-cli and of Undo killed at random moments on several media.
korvane_add_test(random_kill_tests
  SOURCES random_kill_test.cpp tree_kill_test.cpp ${PROJECT_SOURCE_DIR}/tests/app/cli_process.cpp
  LIBS korvane_window_run korvane_fs korvane_journal korvane_undo)
add_dependencies(random_kill_tests korvane-cli)
target_compile_definitions(random_kill_tests PRIVATE KORVANE_CLI="$<TARGET_FILE:korvane-cli>")

# Go! on the real windows.
korvane_add_test(run_batch_go_tests
  SOURCES run_batch_go_test.cpp run_batch_journal_lost_test.cpp main_window_fixture.cpp
  LIBS korvane_main Qt6::Test
  GUI)
target_compile_definitions(run_batch_go_tests PRIVATE
  KORVANE_DEFAULT_LETTERS="${PROJECT_SOURCE_DIR}/resources/Letters.txt")

# The candidates that the lists show and the batch run reads.
korvane_add_test(candidate_list_tests
  SOURCES candidate_list_test.cpp
  LIBS korvane_batch)
