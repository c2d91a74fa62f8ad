#include "core/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/int16.h"

namespace korvane {
namespace {

TEST(Failure, fromErrno_carriesNumberAndSystemText) {
    const Failure f = Failure::fromErrno(ENOENT);
    EXPECT_EQ(f.number(), ENOENT);
    EXPECT_EQ(f.description(), "No such file or directory");
}

// Whatever a step throws reaches the user as one Failure: a Failure as it is, any other
// exception as number 0 with its text.
TEST(Failure, currentFailure_keepsAFailure_andNumbersAnyOtherExceptionZero) {
    struct Case {
        const char* label;
        std::function<void()> raise;
        std::int32_t number;
        std::string description;
    };
    const Case cases[] = {
        {"failure", [] { throw journalUnusableFailure("line 7 is damaged"); }, 1005,
         "The journal of the last run in this folder cannot be used: line 7 is damaged"},
        {"standard", [] { throw std::out_of_range("no such row"); }, 0, "no such row"},
        {"other", [] { throw 42; }, 0, "Unknown failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (...) {
            const Failure f = currentFailure();
            EXPECT_EQ(f.number(), c.number);
            EXPECT_EQ(f.description(), c.description);
        }
    }
}

TEST(Int16, checkedAdd16_failsOutsideRangeInsteadOfWrapping) {
    EXPECT_EQ(checkedAdd16(32766, 1), 32767);
    EXPECT_EQ(checkedAdd16(-32767, -1), -32768);
    EXPECT_THROW(checkedAdd16(32767, 1), Failure);
    EXPECT_THROW(checkedAdd16(-32768, -1), Failure);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The system's error texts are the C library's of the C locale, whatever locale the process
// has: a window that set the user's locale still gets the texts it translates itself.
TEST(FailureFromErrno, givesTheCLibrarysCLocaleText_inAnyLocale) {
    std::vector<std::string> inC;
    std::setlocale(LC_ALL, "C");
    for (int error = 1; error < 140; ++error) {
        inC.emplace_back(std::strerror(error));
        EXPECT_EQ(Failure::fromErrno(error).description(), inC.back()) << error;
    }
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) {
        GTEST_SKIP() << "no Russian locale here (localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 makes one)";
    }
    EXPECT_NE(std::string(std::strerror(ENOENT)), inC[ENOENT - 1])
        << "the C library's own text follows the locale";
    for (int error = 1; error < 140; ++error) {
        EXPECT_EQ(Failure::fromErrno(error).description(), inC[static_cast<std::size_t>(error - 1)]) << error;
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace korvane
