#include "ui/main/undo_tree_on_window.h"

#include <QLocale>
#include <QPointer>

#include "batch/tree_undo.h"
#include "core/shown_name.h"
#include "core/text.h"
#include "l10n/failure_text.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"
#include "ui/main/run_batch.h"
#include "ui/progress/frm_status.h"

namespace korvane {

bool canUndoTreeRun(const std::string& folder, QString* why) {
    try {
        return !treeRunToUndo(folder).empty();
    } catch (const Failure& failure) {
        if (why != nullptr) {
            *why = failureText(failure);
        }
        return false;
    }
}

void UndoTreeOnWindow(frmMain& window) {
    const std::string top = window.File1().path();
    std::vector<TreeRecordFolder> folders;
    try {
        folders = treeRunToUndo(top);
    } catch (const Failure& failure) {
        window.dialogs().message(&window, failureText(failure), MessageButtons::Ok, MessageIcon::Critical);
        window.updateUndo();
        return;
    }
    if (folders.empty()) {
        window.dialogs().message(&window,
                                 frmMain::tr("The last run in this folder has nothing left to take back."),
                                 MessageButtons::Ok, MessageIcon::None);
        window.updateUndo();
        return;
    }
    if (window.dialogs().message(
            &window,
            frmMain::tr("Undo the last run in this folder and its sub-folders: %1 folders?")
                .arg(folders.size()),
            MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes) {
        return;
    }

    window.hide();
    QPointer<frmStatus> status = new frmStatus(&window);
    status->showCentred();
    std::size_t folderIndex = 0;
    UndoCallbacks callbacks;
    callbacks.progress = [&](std::size_t done, std::size_t total, const UndoStep&) {
        if (status) {
            const double folderPart =
                total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
            status->setProgress((static_cast<double>(folderIndex) + folderPart) /
                                static_cast<double>(folders.size()));
            status->setTitle(frmMain::tr("Undo %1 files of %2").arg(done).arg(total));
        }
    };
    callbacks.ask = [&](const Failure& failure, const UndoStep& step) {
        QWidget* owner = &window;
        if (status && status->isVisible()) {
            status->repaintNow();
            owner = status;
        }
        const QString shown = qStringFromUtf8(shownFileName(step.newName));
        const QString message = step.action == JournalAction::rename
                                    ? qStringFromUtf8(batchErrorMessage(
                                          failure, step.newName, toUtf8(decodeFileName(step.original))))
                                    : frmMain::tr("Error %1: %2\r\n\r\nRemove\r\n%3")
                                          .arg(failure.number())
                                          .arg(failureText(failure), shown);
        return stepAnswerOf(window.dialogs().message(owner, message, MessageButtons::AbortRetryIgnore,
                                                     MessageIcon::Critical));
    };
    TreeUndoResult result;
    try {
        result = undoTreeRun(top, folders, callbacks,
                             [&](const std::string&, std::size_t index) { folderIndex = index; });
    } catch (...) {
        if (status) {
            status->close();
        }
        window.show();
        throw;
    }
    if (status) {
        status->close();
    }
    window.show();
    window.File1().refresh();
    window.RebuildLists();

    // What was left alone, each with its folder below the top one.
    QStringList left;
    for (const TreeUndoFolder& folder : result.folders) {
        QString where = qStringFromUtf8(shownFileName(folder.folder));
        if (folder.failure) {
            left << where + QStringLiteral(": ") + failureText(*folder.failure);
        }
        for (const NotChangedBack& file : folder.notChangedBack) {
            left << where + u'/' + qStringFromUtf8(shownFileName(file.name)) + QStringLiteral(": ") +
                        qStringFromUtf8(file.why);
        }
    }
    if (!left.isEmpty()) {
        window.dialogs().message(&window,
                                 frmMain::tr("%1 files were not changed back:").arg(left.size()) +
                                     QStringLiteral("\r\n") + left.join(QStringLiteral("\r\n")),
                                 MessageButtons::Ok, MessageIcon::Warning);
    }
}

}  // namespace korvane
