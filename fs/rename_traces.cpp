/*
 * Holds one listener pointer per thread, which nested scopes replace and put back.
 */
#include "fs/rename_traces.h"

namespace korvane {
namespace {

thread_local RenameTraces* current = nullptr;

}  // namespace

ScopedRenameTraces::ScopedRenameTraces(RenameTraces& traces) : before_(current) {
    current = &traces;
}

ScopedRenameTraces::~ScopedRenameTraces() {
    // Scopes must end innermost first, on the thread that made them.
    current = before_;
}

RenameTraces* currentRenameTraces() {
    return current;
}

}  // namespace korvane
