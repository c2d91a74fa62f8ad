#pragma once
// The answer to a step that failed, in a run and in an undo alike, and the loop that asks it.

#include <utility>

#include "core/failure.h"

namespace korvane {

// Abort ends the run, Retry makes the failed step again, Ignore leaves it and goes on.
enum class StepAnswer { Abort, Retry, Ignore };

// How a step asked about ended: made (perhaps after Retry), left alone (Ignore), or the run
// is to end (Abort).
enum class StepEnd { made, ignored, aborted };

// Runs `step` until it succeeds, asking `ask(failure)` about each Failure it throws: Retry
// runs it again, Ignore and Abort end it so. Any other exception leaves.
template <class Step, class Ask>
StepEnd askOnFailure(Step&& step, Ask&& ask) {
    for (;;) {
        try {
            step();
            return StepEnd::made;
        } catch (const Failure& failure) {
            switch (ask(failure)) {
                case StepAnswer::Retry:
                    continue;
                case StepAnswer::Ignore:
                    return StepEnd::ignored;
                case StepAnswer::Abort:
                    return StepEnd::aborted;
            }
            return StepEnd::aborted;
        }
    }
}

}  // namespace korvane
