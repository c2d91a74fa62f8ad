#include "names/folder_read_ahead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::TempFolder;

// A name list as the test compares it: every name's bytes and text, in order.
std::vector<std::pair<std::string, std::u32string>> contents(const NameList& names) {
    std::vector<std::pair<std::string, std::u32string>> out;
    for (const NameView name : names) {
        out.emplace_back(name.raw, name.text);
    }
    return out;
}

// Sets an environment variable for the life of the object (no read-ahead is running then).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// A folder that gives the listing and its sort all their work: Cyrillic and Latin names in
// both cases, numbers to be read by value, a name that is not UTF-8, hidden entries, links,
// sub-folders, and enough names that the sort's tables and ties come into play.
class ReadAheadFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("Отчёт 10.txt", "");
        folder.write("отчёт 9.txt", "");
        folder.write("ОТЧЁТ 9.txt", "");
        folder.write("alpha.txt", "");
        folder.write("альфа.txt", "");
        folder.write("\xCF\xF0\xE8\xE2\xE5\xF2.doc", "");  // "Привет.doc" in Windows-1251
        folder.write(".скрытый", "");
        folder.makeFolder("Папка 2");
        folder.makeFolder("папка 10");
        folder.makeFolder(".скрытая папка");
        ASSERT_EQ(::symlink("Папка 2", folder.file("ссылка на папку").c_str()), 0);
        ASSERT_EQ(::symlink("нет такого", folder.file("битая ссылка").c_str()), 0);
        for (int i = 0; i < 300; ++i) {
            folder.write((i % 2 == 0 ? "Фото " : "фото ") + std::to_string(i) + ".jpg", "");
        }
    }

    // Whether the read-ahead gave exactly what listFolder gives on this thread. The direct
    // read runs while the worker may still be reading and sorting: the two share nothing
    // (a build with -fsanitize=thread reports any memory they both touch).
    void expectSameAsDirectRead() const {
        FolderReadAhead readAhead(folder.path());
        const FolderListing direct = listFolder(folder.path());
        std::optional<FolderListing> ahead = readAhead.take(folder.path());
        ASSERT_TRUE(ahead.has_value());
        EXPECT_EQ(contents(ahead->files), contents(direct.files));
        EXPECT_EQ(contents(ahead->subfolders), contents(direct.subfolders));
        EXPECT_EQ(ahead->files.size(), 308U);  // the broken link is a file
        EXPECT_EQ(ahead->subfolders.size(), 4U);
    }

    TempFolder folder;
};

TEST_F(ReadAheadFolder, givesExactlyWhatADirectReadGives_underTheRootCollation) {
    const ScopedVariable collation("LC_ALL", "C.UTF-8");
    expectSameAsDirectRead();
}

// Under Russian collation Cyrillic names come before Latin ones, under the root collation
// after them: a read-ahead that sorted under any collation but the user's would differ here.
TEST_F(ReadAheadFolder, givesExactlyWhatADirectReadGives_underTheUsersCollation) {
    const ScopedVariable collation("LC_ALL", "ru_RU.UTF-8");
    expectSameAsDirectRead();
    FolderReadAhead readAhead(folder.path());
    const std::optional<FolderListing> ahead = readAhead.take(folder.path());
    ASSERT_TRUE(ahead.has_value());
    std::vector<std::string> latinAndCyrillic;
    for (const NameView name : ahead->files) {
        if (name.raw == "alpha.txt" || name.raw == "альфа.txt") {
            latinAndCyrillic.emplace_back(name.raw);
        }
    }
    EXPECT_THAT(latinAndCyrillic, ::testing::ElementsAre("альфа.txt", "alpha.txt"));
}

// Each case gives nothing, so the caller reads the folder itself and reports what that read
// reports, as it would with no read-ahead.
TEST_F(ReadAheadFolder, givesNothing_whenTheReadFailedOrAnotherFolderIsAsked_orOnceTaken) {
    {
        SCOPED_TRACE("the folder cannot be read");
        const std::string missing = folder.file("нет такой папки");
        FolderReadAhead readAhead(missing);
        EXPECT_FALSE(readAhead.take(missing).has_value());
        EXPECT_THROW(listFolder(missing), Failure);
    }
    {
        SCOPED_TRACE("another folder is asked for");
        FolderReadAhead readAhead(folder.path());
        EXPECT_FALSE(readAhead.take(folder.file("Папка 2")).has_value());
    }
    {
        SCOPED_TRACE("taken twice: the second take reads nothing stale");
        FolderReadAhead readAhead(folder.path());
        EXPECT_TRUE(readAhead.take(folder.path()).has_value());
        EXPECT_FALSE(readAhead.take(folder.path()).has_value());
    }
}

TEST_F(ReadAheadFolder, neverTaken_isWaitedForWhenDestroyed) {
    // Destroyed while its worker may still be reading: the destructor must join it, or the
    // worker would write into freed memory (which the sanitizer build would catch).
    for (int i = 0; i < 5; ++i) {
        FolderReadAhead readAhead(folder.path());
    }
}

}  // namespace
}  // namespace korvane
