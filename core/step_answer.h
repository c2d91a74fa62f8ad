#pragma once
// The answer to a step that failed, in a run and in an undo alike.

namespace korvane {

// Abort ends the run, Retry makes the failed step again, Ignore leaves it and goes on.
enum class StepAnswer { Abort, Retry, Ignore };

}  // namespace korvane
