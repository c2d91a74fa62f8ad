# The batch run: its logic over fakes, and many runs over real folders with injected failures.
korvane_add_test(run_batch_tests
  SOURCES run_batch_test.cpp
  LIBS korvane_batch)
