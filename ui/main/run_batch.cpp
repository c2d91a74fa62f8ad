#include "ui/main/run_batch.h"

#include <QString>
#include <QtGlobal>
#include <utility>

#include "core/int16.h"
#include "core/shown_name.h"
#include "core/text.h"
#include "l10n/failure_text.h"
#include "l10n/translations.h"

namespace korvane {
namespace {

// The steps of a run, numbered as the user's question and the Ignore rules count them.
enum class Step {
    Check = 1,
    LoopSetup,
    Progress,
    IsChecked,
    Mode,
    CopyTitle,
    Copy,
    RenameTitle,
    Rename,
    Count,
    NextRow,
    CloseProgress,
    ShowMain,
    RefreshFiles,
    Rebuild,
    Done,
    // The user asked to stop: the run ends as an Abort ends it.
    Stopped,
    // Not steps of their own for the user: the report that a row's file was done, charged
    // to its file step.
    CopyDone,
    RenameDone,
};

// Where Ignore goes on after a failed step: its successor on the success path, taken
// without the step's own test (a failed check still sets the walk up, a failed check mark
// treats the row as checked, a failed mode copies), and past the file for a failed
// rename or copy.
Step afterIgnore(Step failed) {
    switch (failed) {
        case Step::Check:
            return Step::LoopSetup;
        case Step::LoopSetup:
            return Step::Progress;
        case Step::Progress:
            return Step::IsChecked;
        case Step::IsChecked:
            return Step::Mode;
        case Step::Mode:
            return Step::CopyTitle;
        case Step::CopyTitle:
            return Step::Copy;
        case Step::Copy:
        case Step::CopyDone:
            return Step::Count;
        case Step::RenameTitle:
            return Step::Rename;
        case Step::Rename:
        case Step::RenameDone:
            return Step::Count;
        case Step::Count:
            return Step::NextRow;
        case Step::NextRow:
            return Step::CloseProgress;
        case Step::CloseProgress:
            return Step::ShowMain;
        case Step::ShowMain:
            return Step::RefreshFiles;
        case Step::RefreshFiles:
            return Step::Rebuild;
        case Step::Rebuild:
            return Step::Done;
        case Step::Done:
        case Step::Stopped:
            break;
    }
    return Step::Done;
}

// A title "text %1 text %2 text" cut at its two numbers, so that each row's title is put
// together from the pieces.
class TitleFormat {
public:
    explicit TitleFormat(const QString& format) {
        const QString& utf16 = format;
        const qsizetype first = utf16.indexOf(QStringLiteral("%1"));
        const qsizetype second = utf16.indexOf(QStringLiteral("%2"));
        if (first < 0 || second < first) {
            before_ = utf16.toStdString();
            return;
        }
        before_ = utf16.left(first).toStdString();
        between_ = utf16.mid(first + 2, second - first - 2).toStdString();
        after_ = utf16.mid(second + 2).toStdString();
    }
    std::string with(std::int16_t passed, std::int16_t count) const {
        return before_ + std::to_string(passed) + between_ + std::to_string(count) + after_;
    }

private:
    std::string before_;
    std::string between_;
    std::string after_;
};

class Run {
public:
    explicit Run(const BatchOperations& ops) : ops_(ops) {}

    void walk() {
        Step step = Step::Check;
        while (step != Step::Done) {
            if (step == Step::Stopped) {
                endAborted();
                return;
            }
            try {
                step = perform(step);
            } catch (const Failure& failure) {
                const std::string message = batchErrorMessage(failure, ops_.originalName(rowIndex_),
                                                              ops_.proposedName(rowIndex_), copying_);
                switch (ops_.ask(message)) {
                    case BatchAnswer::Abort:
                        endAborted();
                        return;
                    case BatchAnswer::Retry:
                        break;  // the same step again, from its start
                    case BatchAnswer::Ignore:
                        step = afterIgnore(step);
                        break;
                }
            }
        }
    }

private:
    // The end actions of an Abort (and of a stop), outside the question's protection.
    void endAborted() {
        ops_.closeProgress();
        ops_.showMain();
        ops_.refreshFiles();
        ops_.rebuildLists();
    }

    // Runs one step and names the next. State changes only once a step's reads have succeeded,
    // so a Retry starts the step from the state it failed in.
    Step perform(Step step) {
        switch (step) {
            case Step::Check:
                return ops_.checkedCount() > 0 ? Step::LoopSetup : Step::CloseProgress;
            case Step::LoopSetup:
                lastRow_ = checkedAdd16(ops_.rowCount(), -1);
                rowIndex_ = 0;
                return rowIndex_ <= lastRow_ ? Step::Progress : Step::CloseProgress;
            case Step::Progress: {
                const std::int16_t count = ops_.rowCount();
                if (count == 0) {
                    throw divisionByZeroFailure();
                }
                ops_.writeProgress(static_cast<double>(rowsPassed_) / static_cast<double>(count));
                return Step::IsChecked;
            }
            case Step::IsChecked:
                return ops_.isChecked(rowIndex_) ? Step::Mode : Step::Count;
            case Step::Mode:
                return ops_.copyValue() == 1 ? Step::CopyTitle : Step::RenameTitle;
            case Step::CopyTitle:
                copying_ = true;
                ops_.writeTitle(copyTitle_.with(rowsPassed_, ops_.rowCount()));
                return Step::Copy;
            case Step::Copy:
                ops_.copyFile(ops_.originalName(rowIndex_), ops_.proposedName(rowIndex_));
                return Step::CopyDone;
            case Step::CopyDone:
                if (ops_.rowDone) {
                    ops_.rowDone(rowIndex_, BatchMode::Copy);
                }
                return Step::Count;
            case Step::RenameTitle:
                copying_ = false;
                ops_.writeTitle(renameTitle_.with(rowsPassed_, ops_.rowCount()));
                return Step::Rename;
            case Step::Rename:
                ops_.renameFile(ops_.originalName(rowIndex_), ops_.proposedName(rowIndex_));
                return Step::RenameDone;
            case Step::RenameDone:
                if (ops_.rowDone) {
                    ops_.rowDone(rowIndex_, BatchMode::Rename);
                }
                return Step::Count;
            case Step::Count:
                rowsPassed_ = checkedAdd16(rowsPassed_, 1);
                return Step::NextRow;
            case Step::NextRow:
                rowIndex_ = checkedAdd16(rowIndex_, 1);
                if (rowIndex_ <= lastRow_ && ops_.stopRequested && ops_.stopRequested()) {
                    return Step::Stopped;
                }
                return rowIndex_ <= lastRow_ ? Step::Progress : Step::CloseProgress;
            case Step::CloseProgress:
                ops_.closeProgress();
                return Step::ShowMain;
            case Step::ShowMain:
                ops_.showMain();
                return Step::RefreshFiles;
            case Step::RefreshFiles:
                ops_.refreshFiles();
                return Step::Rebuild;
            case Step::Rebuild:
                ops_.rebuildLists();
                return Step::Done;
            case Step::Done:
            case Step::Stopped:
                break;
        }
        return Step::Done;
    }

    const BatchOperations& ops_;
    // Translated once: the titles are written for every row.
    const TitleFormat copyTitle_{
        translated("RunBatch", QT_TRANSLATE_NOOP("RunBatch", "Copy %1 files of %2"))};
    const TitleFormat renameTitle_{
        translated("RunBatch", QT_TRANSLATE_NOOP("RunBatch", "Rename %1 files of %2"))};
    std::int16_t rowIndex_ = 0;
    std::int16_t lastRow_ = 0;
    std::int16_t rowsPassed_ = 0;
    // The question names the operation of the row at hand, or of the last row treated.
    bool copying_ = false;
};

}  // namespace

std::string batchFolder(const std::string& path) {
    if (!path.empty() && path.back() == '/') {
        return path;
    }
    return path + '/';
}

std::string batchErrorMessage(const Failure& failure, const std::string& originalRaw,
                              const std::string& proposed, bool copying) {
    return translated("RunBatch", QT_TRANSLATE_NOOP("RunBatch", "Error %1: %2\r\n\r\n%3\r\n%4\r\nto\r\n%5"))
        .arg(failure.number())
        .arg(failureText(failure),
             copying ? translated("RunBatch", QT_TRANSLATE_NOOP("RunBatch", "Copy"))
                     : translated("RunBatch", QT_TRANSLATE_NOOP("RunBatch", "Rename")),
             QString::fromStdString(shownFileName(originalRaw)), QString::fromStdString(shownUtf8(proposed)))
        .toStdString();
}

void RunBatch(const BatchOperations& ops) {
    ops.folderPath();  // the file operations work inside it from here on
    ops.hideMain();
    ops.showProgress();
    Run(ops).walk();
}

}  // namespace korvane
