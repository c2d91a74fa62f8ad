/*
 * Checks that a Failure made from an errno keeps its number and system text, and that 16-bit
 * addition throws past either limit while sums landing exactly on one still pass.
 */
#include "core/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/int16.h"

namespace korvane {
namespace {

TEST(Failure, fromErrno_carriesNumberAndSystemText) {
    const Failure f = Failure::fromErrno(ENOENT);
    EXPECT_EQ(f.number(), ENOENT);
    EXPECT_EQ(f.description(), "No such file or directory");
}

TEST(Int16, checkedAdd16_failsOutsideRangeInsteadOfWrapping) {
    EXPECT_EQ(checkedAdd16(32766, 1), 32767);
    EXPECT_EQ(checkedAdd16(-32767, -1), -32768);
    EXPECT_THROW(checkedAdd16(32767, 1), Failure);
    EXPECT_THROW(checkedAdd16(-32768, -1), Failure);
}

}  // namespace
}  // namespace korvane
