# The batch run: its logic over fakes, and many runs over real folders with injected failures.
korvane_add_test(run_batch_tests
  SOURCES run_batch_test.cpp
  LIBS korvane_batch)

# Needs the real file operations.
if(TARGET korvane_platform)
  korvane_add_test(run_batch_fault_tests
    SOURCES run_batch_fault_test.cpp
    LIBS korvane_batch korvane_platform)
endif()
