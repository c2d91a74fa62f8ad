/*
 * Runs the main window: it builds the controls, reads the folder chosen in them, fills two lists
 * that share row numbers, and starts runs, edits and undo from those rows. A change of drive sets
 * the folder list, which reads the folder through readFolder; that hands the files to File1_, and
 * RebuildLists turns them into rows. With sub-folders wanted, the rows come from a reader thread
 * instead, which posts its result back to the window's thread, where a generation number decides
 * whether it still counts. Failures of handlers raised by a control travel back to the step that
 * set the control through raisedFailure_ and stepDepth_, or are shown when the user raised them.
 * The letters have to be loaded before the lists are filled, so load() comes first after
 * construction.
 */
#include "ui/main/frm_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaObject>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>

#include "core/int16.h"
#include "core/letters_location.h"
#include "fs/drives.h"
#include "fs/volume_limits.h"
#include "l10n/failure_text.h"
#include "names/folder_read_ahead.h"
#include "names/name_order.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/qt_text.h"
#include "ui/letters/letters_command.h"
#include "ui/main/frm_main_accessible.h"
#include "ui/main/main_layout.h"
#include "ui/main/open_folder.h"
#include "ui/main/run_batch_on_window.h"
#include "ui/main/run_tree_on_window.h"
#include "ui/main/undo_on_window.h"
#include "ui/main/undo_tree_on_window.h"

namespace korvane {
namespace {

namespace layout = main_layout;

// How long a name the file system of `folder` takes (the usual 255 bytes when it cannot be
// opened: the run then says why).
NameLimit nameLimitOfFolder(const std::string& folder) {
    // O_PATH gives a descriptor that merely stands for the folder, so a folder without read
    // permission can still be asked for its limit. O_DIRECTORY makes the open fail on anything
    // that is not a folder.
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const NameLimit limit = nameLimitOf(fd);
    close(fd);
    return limit;
}

// The working folder, or "/" when it is gone.
std::string workingFolder() {
    // The overload with an error code reports a deleted working folder through `error` instead of
    // throwing.
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    return error ? std::string("/") : cwd.string();
}

// The family is looked up first because QFont accepts an unknown name without complaint and
// substitutes a font of its own choice. The size and weight are set after the choice, so they hold
// for the fallback too.
QFont labelFont() {
    const QString family = QStringLiteral("MS Sans Serif");
    QFont font = QFontDatabase::families().contains(family)
                     ? QFont(family)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(layout::kLabelPointSize);
    font.setBold(true);
    return font;
}

}  // namespace

// `dialogs` is kept by reference and must outlive the window. The controls are built before drops
// are accepted and before the native window is created.
frmMain::frmMain(Dialogs& dialogs, QWidget* parent, DriveList::DriveSource drives)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(appIcon());
    setFixedSize(toPixels(layout::kClientWidth, layout::kClientHeight));
    setSizeGripEnabled(false);
    installFrmMainAccessible();
    buildControls(std::move(drives));
    setAcceptDrops(true);
    if (parent == nullptr) {
        // Placed where the window system puts a new window. A dialog without an owner centres
        // itself on the screen unless told it has been placed, and it centres itself by moving,
        // which would tell the window system that the position was chosen. The native window,
        // made before the flag is set, keeps its position for the window system to choose.
        create();
        setAttribute(Qt::WA_Moved);
    }
}

// The thread posts to this object, and destroying a std::thread that is still joinable ends the
// program, so the read is stopped and joined before any member goes.
frmMain::~frmMain() {
    cancelTreeRead();
}

// Builds the controls, then the tab order, then selects the starting drive, and connects the
// signals last. Connecting earlier would let that first selection run Drive1_Change before the
// letters are loaded.
void frmMain::buildControls(DriveList::DriveSource drives) {
    // Giving the control the window as parent also gives the window its ownership, which is why
    // nothing here deletes one.
    auto place = [this](QWidget* w, const char* name, const TwipRect& r) {
        w->setParent(this);
        w->setObjectName(QLatin1String(name));
        w->setGeometry(toPixels(r));
    };
    auto button = [&](QPushButton*& b, const char* name, const QString& caption, const TwipRect& r) {
        b = new QPushButton(caption);
        place(b, name, r);
    };

    Drive1_ = new DriveList(nullptr, std::move(drives));
    place(Drive1_, "Drive1", layout::Drive1);
    Drive1_->setAccessibleName(tr("Drive"));
    Dir1_ = new FolderList;
    place(Dir1_, "Dir1", layout::Dir1);
    Dir1_->setAccessibleName(tr("Folder"));
    // The folder list reads through readFolder, so one pass over the disk serves the folder list,
    // the file list and the later search for clashes.
    Dir1_->setReader([this](const std::string& folder) { return readFolder(folder); });
    Label1_ = new Label;
    place(Label1_, "Label1", layout::Label1);
    Label1_->setAlignment(Qt::AlignCenter);
    Label1_->setFont(labelFont());
    // Its font is loaded now, while the starting folder is still being read, rather than at
    // the window's first paint.
    (void)Label1_->fontMetrics().height();
    ListTrans_ = new CheckList(transRows_, true);
    place(ListTrans_, "ListTrans", layout::ListTrans);
    ListTrans_->setAccessibleName(tr("Proposed names"));
    ListTrans_->setItemDelegate(new ClashRowDelegate(ListTrans_));
    // The warning sign of a clash no taller than the row's text, so the rows keep their height.
    const int sign = std::max(ListTrans_->fontMetrics().height() - 4, 8);
    // Four pixels less than the line height, but at least 8: a height of 17 gives 13, a height of
    // 10 gives 8.
    ListTrans_->setIconSize(QSize(sign, sign));
    ListRus_ = new CheckList(rusRows_, false);
    place(ListRus_, "ListRus", layout::ListRus);
    // ListRus_ is hidden and takes no focus but is still filled: its count is the number on
    // Label1_, and cmdEdit_Click takes the original name from it.
    ListRus_->setFocusPolicy(Qt::NoFocus);
    ListRus_->hide();
    File1_ = new FileList(this);
    File1_->setObjectName(QStringLiteral("File1"));

    button(cmdGo_, "cmdGo", tr("Go!"), layout::cmdGo);
    chkCopy_ = new CheckBox(tr("Copy"));
    place(chkCopy_, "chkCopy", layout::chkCopy);
    button(cmdRefresh_, "cmdRefresh", tr("Refresh"), layout::cmdRefresh);
    button(cmdEdit_, "cmdEdit", tr("Edit"), layout::cmdEdit);
    button(cmdAll_, "cmdAll", tr("Select all"), layout::cmdAll);
    button(cmdNone_, "cmdNone", tr("Select none"), layout::cmdNone);
    button(cmdAlpha_, "cmdAlpha", tr("Letters..."), layout::cmdAlpha);
    button(cmdExit_, "cmdExit", tr("Exit"), layout::cmdExit);
    button(cmdUndo_, "cmdUndo", tr("Undo"), layout::cmdUndo);
    // Stays off until updateUndo has looked at the folder shown.
    cmdUndo_->setEnabled(false);
    cmdGo_->setDefault(true);
    chkSubfolders_ = new CheckBox(tr("Sub-folders"));
    place(chkSubfolders_, "chkSubfolders", layout::chkSubfolders);
    chkSubfolders_->setToolTip(tr("List the files of every folder below this one too, each with its path"));
    chkFolders_ = new CheckBox(tr("Folders too"));
    place(chkFolders_, "chkFolders", layout::chkFolders);
    chkFolders_->setToolTip(
        tr("Rename folders with russian letters too, after everything inside them, deepest first. "
           "A folder is never copied: with Copy checked its rows are skipped"));
    // Has a meaning only for a tree, so it follows chkSubfolders_, which starts unchecked.
    chkFolders_->setEnabled(false);

    // Each call places its second control right after its first, so the calls form a chain and
    // must stay in this order.
    setTabOrder(Drive1_, Dir1_);
    setTabOrder(Dir1_, cmdAll_);
    setTabOrder(cmdAll_, cmdNone_);
    setTabOrder(cmdNone_, cmdGo_);
    setTabOrder(cmdGo_, cmdExit_);
    setTabOrder(cmdExit_, cmdAlpha_);
    setTabOrder(cmdAlpha_, ListTrans_);
    setTabOrder(ListTrans_, chkCopy_);
    setTabOrder(chkCopy_, cmdRefresh_);
    setTabOrder(cmdRefresh_, cmdEdit_);
    setTabOrder(cmdEdit_, cmdUndo_);
    setTabOrder(cmdUndo_, chkSubfolders_);
    setTabOrder(chkSubfolders_, chkFolders_);
    Drive1_->setFocus();

    // As created: the drive list on the working folder's drive. The folder list is set by
    // the start-up step's drive change, which lists the folder once.
    try {
        Drive1_->setDrive(driveOf(workingFolder()));
    } catch (const Failure&) {
        // The working folder cannot be read: the start-up step's drive change tells the user.
    }

    connect(Drive1_, &DriveList::Change, this, [this] { runRaised([this] { Drive1_Change(); }); });
    connect(Dir1_, &FolderList::Change, this, [this] { runRaised([this] { Dir1_Change(); }); });
    connect(Dir1_, &FolderList::OpenFailed, this, [this](int number, const QString& description) {
        showUnhandled(Failure(number, description.toStdString()));
    });
    connect(ListTrans_, &CheckList::DblClick, this, [this] { runRaised([this] { cmdEdit_Click(); }); });
    // The buttons share one connection loop below, so a failure in any of these handlers goes
    // through runRaised.
    const std::pair<QPushButton*, void (frmMain::*)()> clicks[] = {
        {cmdGo_, &frmMain::cmdGo_Click},     {cmdRefresh_, &frmMain::cmdRefresh_Click},
        {cmdEdit_, &frmMain::cmdEdit_Click}, {cmdAll_, &frmMain::cmdAll_Click},
        {cmdNone_, &frmMain::cmdNone_Click}, {cmdAlpha_, &frmMain::cmdAlpha_Click},
        {cmdExit_, &frmMain::cmdExit_Click}, {cmdUndo_, &frmMain::cmdUndo_Click},
    };
    // The toggle rebuilds in both directions: checked starts a read of the tree, unchecked cancels
    // it and shows the folder's own files again.
    connect(chkSubfolders_, &QCheckBox::toggled, this, [this](bool on) {
        chkFolders_->setEnabled(on);
        runRaised([this] { RebuildLists(); });
    });
    connect(chkFolders_, &QCheckBox::toggled, this, [this] {
        if (chkSubfolders_->isChecked()) {
            runRaised([this] { RebuildLists(); });
        }
    });
    for (const auto& [b, handler] : clicks) {
        // The handler is copied into the lambda because `clicks` is gone when this function
        // returns; the init-capture is needed because a C++17 lambda cannot capture a structured
        // binding by name.
        connect(b, &QPushButton::clicked, this,
                [this, handler = handler] { runRaised([this, handler] { (this->*handler)(); }); });
    }
}

// The control raises Change while `set` runs, and its handler runs inside runRaised, which stores
// a failure instead of letting it pass through the signal. This function picks it up and throws it
// to the caller. For example, with stepDepth_ at 0 the set raises it to 1, Dir1_Change fails,
// runRaised sees 1 and stores the failure, the depth returns to 0 and the failure is thrown here.
template <class Set>
void frmMain::setFromStep(Set set) {
    // Steps can nest, as when a drive change sets the folder list. The outer step's failure is put
    // aside here and restored on both ways out, so an inner step neither loses it nor takes it for
    // its own.
    std::optional<Failure> outer = std::move(raisedFailure_);
    // Moving from an optional leaves it holding a value; without the reset, a set that went well
    // would seem to have failed.
    raisedFailure_.reset();
    ++stepDepth_;
    try {
        set();
    } catch (...) {
        // An exception thrown by the set itself goes on as it is, and the depth must drop first,
        // or later failures raised by the user would be stored and not shown.
        --stepDepth_;
        raisedFailure_ = std::move(outer);
        throw;
    }
    --stepDepth_;
    std::optional<Failure> raised = std::move(raisedFailure_);
    raisedFailure_ = std::move(outer);
    if (raised) {
        throw *raised;
    }
}

// stepDepth_ tells who raised the handler: above 0 it is one of the window's own steps, at 0 the
// user. If several handlers fail within one step, the last failure stored is the one the step
// throws.
template <class Handler>
void frmMain::runRaised(Handler handler) {
    try {
        handler();
    } catch (const std::exception&) {
        if (stepDepth_ > 0) {
            raisedFailure_ = currentFailure();
        } else {
            showUnhandled(currentFailure());
        }
    }
}

void frmMain::showUnhandled(const Failure& failure) {
    const QString text = tr("Error %1: %2").arg(failure.number()).arg(failureText(failure));
    dialogs_.message(this, text, MessageButtons::Ok, MessageIcon::Critical);
}

// Also run again by cmdAlpha_Click, then without a read-ahead. Letters_ must be loaded before the
// drive change, because the rebuild that follows proposes names from it.
bool frmMain::load(FolderReadAhead* readAhead) {
    const LettersFiles table = lettersFiles();
    readAhead_ = readAhead;
    // The read-ahead belongs to the caller, so the pointer is cleared on return and on failure
    // alike and cannot be used after this step.
    const auto noReadAhead = qScopeGuard([this] { readAhead_ = nullptr; });
    try {
        LoadLetters(Letters_, table.read);
        Drive1_Change();
        return true;
    } catch (const std::exception&) {
        dialogs_.message(this, tableFileFailureText(currentFailure(), table.read, TableFileStep::Load),
                         MessageButtons::Ok, MessageIcon::Critical);
        close();
        return false;
    }
}

// Called by the folder list whenever it reads a folder. File1_ has its new path when this returns,
// which is what lets Dir1_Change skip a second read.
NameList frmMain::readFolder(const std::string& folder) {
    std::optional<FolderListing> readAhead;
    if (readAhead_ != nullptr) {
        // The pointer is cleared as it is used, so a second folder read within the same step goes
        // to the disk.
        readAhead = std::exchange(readAhead_, nullptr)->take(folder);
    }
    FolderListing listing =
        readAhead ? std::move(*readAhead) : listFolder(folder, LeftTemporaries::remove, NameTexts::onDemand);
    File1_->setPath(folder, std::move(listing.files), listing.folder);
    subfoldersOf_ = folder;
    // Copied before the next line moves the list out to the folder list; the other order would
    // keep an empty list and miss clashes with sub-folders.
    subfolders_ = listing.subfolders;
    return std::move(listing.subfolders);
}

// When the folder list refuses the drive, the drive list is set back to the drive of the path the
// folder list holds, so the two agree again. A failure of that second set is not caught here and
// goes to the caller.
void frmMain::Drive1_Change() {
    try {
        setFromStep([this] { Dir1_->setPath(Drive1_->drive()); });
    } catch (const Failure&) {
        dialogs_.message(this, tr("Drive error"), MessageButtons::Ok, MessageIcon::None);
        const std::string back = driveOf(Dir1_->path());
        setFromStep([this, &back] { Drive1_->setDrive(back); });
    }
}

void frmMain::Dir1_Change() {
    // The file list was given the folder's files when the folder list read the folder.
    if (File1_->path() != Dir1_->path()) {
        File1_->setPath(Dir1_->path());
    }
    RebuildLists();
}

// The rebuild comes last because it works from the names File1_ holds, which the folder refresh
// renews.
void frmMain::cmdRefresh_Click() {
    Drive1_->refresh();
    Dir1_->refresh();  // reads the folder once, for both the folder list and the file list
    RebuildLists();
}

void frmMain::cmdExit_Click() {
    close();
}

// Both lists must change source together, since row numbers are used across them. Call it between
// beginRowsReset and endRowsReset, and pass null before the tree is destroyed.
void frmMain::setRows(TreeCandidates* tree) {
    rusRows_.setTree(tree);
    transRows_.setTree(tree);
}

// With sub-folders checked this returns as soon as the read has started, with the lists still
// empty; showTree fills them later. Otherwise the rows are ready on return.
void frmMain::RebuildLists() {
    if (chkSubfolders_->isChecked()) {
        startTreeRead();
        return;
    }
    cancelTreeRead();
    ListTrans_->hide();
    ListRus_->beginRowsReset();
    ListTrans_->beginRowsReset();
    // The row sources let go of the tree before the next line frees it.
    setRows(nullptr);
    tree_.reset();
    treeShown_ = false;
    const int leftOut = candidates_.fill(File1_->names(), Letters_, kMaxRows);
    // Proposals that take the name of another file, folder or link of the folder, or of
    // another row, are marked; the folder's file system decides whether case tells
    // names apart.
    std::vector<const NameList*> entries = {&File1_->names()};
    // The sub-folders kept belong to the folder last read through readFolder; they count as
    // possible clashes only when that is the folder File1_ holds.
    if (subfoldersOf_ == File1_->path()) {
        entries.push_back(&subfolders_);
    }
    candidates_.findClashes(entries, caseFolding_.of(File1_->path(), entries),
                            nameLimitOfFolder(File1_->path()));
    ListTrans_->setCurrentRow(candidates_.empty() ? -1 : 0);
    ListRus_->endRowsReset();
    ListTrans_->endRowsReset();
    ListTrans_->show();
    Label1_->setText(tr("%1 files with russian letters").arg(ListRus_->count()));
    Label1_->setTextColor(ListRus_->count() == 0 ? QColor(255, 0, 0) : palette().color(QPalette::ButtonText));
    // `leftOut` counts the files beyond the limit, so with 32767 shown and 5 left out the message
    // gives a total of 32772.
    if (leftOut > 0) {
        dialogs_.message(this,
                         tr("This folder holds %1 files with russian letters. The lists show the first %2; "
                            "%3 are left out.")
                             .arg(kMaxRows + leftOut)
                             .arg(kMaxRows)
                             .arg(leftOut),
                         MessageButtons::Ok, MessageIcon::None);
    }
    updateUndo();
}

// Raises the flag, then waits for the thread, so the window stands still until the reader notices
// the flag. The generation moves on even if no read was running: a result posted under generation
// 3 finds 4 and is ignored.
void frmMain::cancelTreeRead() {
    if (treeCancel_) {
        treeCancel_->store(true);
        treeCancel_.reset();
    }
    // Assigning a new thread over one still joinable ends the program, so startTreeRead depends on
    // this join.
    if (treeReader_.joinable()) {
        treeReader_.join();
    }
    ++treeGeneration_;  // a result already on its way is dropped
}

void frmMain::startTreeRead() {
    cancelTreeRead();
    // The lists are empty while the tree is read: nothing can be run or edited from rows
    // that no longer show the folder.
    ListTrans_->hide();
    ListRus_->beginRowsReset();
    ListTrans_->beginRowsReset();
    setRows(nullptr);
    candidates_.clear();
    tree_.reset();
    treeShown_ = false;
    ListTrans_->setCurrentRow(-1);
    ListRus_->endRowsReset();
    ListTrans_->endRowsReset();
    ListTrans_->show();
    Label1_->setText(tr("Reading the sub-folders: %1 folders read").arg(0));
    Label1_->setTextColor(palette().color(QPalette::ButtonText));
    updateUndo();

    // Taken after cancelTreeRead has moved the number on, so it names this read and none before
    // it.
    const unsigned generation = treeGeneration_;
    // Shared, because the window may drop its pointer while the thread still reads the flag.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    treeCancel_ = cancel;
    TreeReadOptions options;
    options.folders = chkFolders_->isChecked();
    options.limit = kMaxRows;
    options.collation = userCollation();
    // The path, letters and options are copied into the thread, so it never reads members the
    // window may change meanwhile; `this` serves as the target of the posted calls.
    treeReader_ = std::thread([this, top = File1_->path(), letters = Letters_, options, cancel, generation] {
        std::shared_ptr<TreeCandidates> tree;
        std::optional<Failure> failure;
        const auto progress = [this, cancel, generation](int folders) {
            if (cancel->load()) {
                return;
            }
            // Queued, so the label and the generation are touched on the window's thread alone and
            // need no lock. A blocking call would deadlock with cancelTreeRead, which waits for
            // this thread on the window's thread.
            QMetaObject::invokeMethod(
                this,
                [this, generation, folders] {
                    if (generation == treeGeneration_) {
                        Label1_->setText(tr("Reading the sub-folders: %1 folders read").arg(folders));
                    }
                },
                Qt::QueuedConnection);
        };
        // An exception that leaves a thread's function ends the program, so failures are carried
        // to the window as a value; one that is not a Failure gets number 0.
        try {
            tree = readTree(top, letters, options, *cancel, progress);
        } catch (const Failure& caught) {
            failure = caught;
        } catch (const std::exception& caught) {
            failure = Failure(0, caught.what());
        }
        // A cancelled read posts no result. A cancel that comes just after this test is caught by
        // the generation number in treeReadDone.
        if (cancel->load()) {
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, generation, tree, failure] { treeReadDone(generation, tree, failure); },
            Qt::QueuedConnection);
    });
}

// Runs on the window's thread with either a tree or a failure.
void frmMain::treeReadDone(unsigned generation, const std::shared_ptr<TreeCandidates>& tree,
                           std::optional<Failure> failure) {
    if (generation != treeGeneration_ || !chkSubfolders_->isChecked()) {
        return;
    }
    // Posting the result was the thread's last step, so this wait is short. It is needed because
    // readingTree() reports a read for as long as the thread is joinable.
    if (treeReader_.joinable()) {
        treeReader_.join();
    }
    treeCancel_.reset();
    // The lists stay empty as startTreeRead left them and treeShown_ stays false, so Tree() gives
    // null and Go does nothing.
    if (failure) {
        Label1_->setText(tr("%1 files with russian letters").arg(0));
        Label1_->setTextColor(QColor(255, 0, 0));
        showUnhandled(*failure);
        return;
    }
    // The reader is done with the tree: the window takes it over.
    tree_ = std::make_unique<TreeCandidates>(std::move(*tree));
    showTree();
}

// tree_ must be set before this is called. From here on Tree() returns it, and edits and runs work
// on its rows.
void frmMain::showTree() {
    ListTrans_->hide();
    ListRus_->beginRowsReset();
    ListTrans_->beginRowsReset();
    treeShown_ = true;
    setRows(tree_.get());
    ListTrans_->setCurrentRow(tree_->empty() ? -1 : 0);
    ListRus_->endRowsReset();
    ListTrans_->endRowsReset();
    ListTrans_->show();
    const QLocale locale;
    // The locale groups the digits, so 32767 reads "32,767" in an English one.
    if (tree_->leftOut() > 0) {
        Label1_->setText(
            tr("%1 of %2 files shown").arg(locale.toString(tree_->size()), locale.toString(tree_->total())));
        Label1_->setToolTip(tr("%1 of %2 files shown; the rest are left for the next run")
                                .arg(locale.toString(tree_->size()), locale.toString(tree_->total())));
    } else {
        Label1_->setText(tr("%1 files with russian letters").arg(tree_->size()));
        Label1_->setToolTip({});
    }
    Label1_->setTextColor(tree_->empty() ? QColor(255, 0, 0) : palette().color(QPalette::ButtonText));
    updateUndo();
}

// A run over a tree is asked about first. If it can be undone, the button is on; if it cannot but
// gives a reason, the button is off with that reason as tooltip; with no reason, the last run of
// the plain folder decides. cmdUndo_Click asks in the same order.
void frmMain::updateUndo() {
    QString why;
    if (canUndoTreeRun(File1_->path(), &why)) {
        cmdUndo_->setEnabled(true);
        cmdUndo_->setToolTip({});
        return;
    }
    if (!why.isEmpty()) {
        cmdUndo_->setEnabled(false);
        cmdUndo_->setToolTip(why);
        return;
    }
    cmdUndo_->setEnabled(canUndoLastRun(undoCheck_, File1_->path(), &why));
    cmdUndo_->setToolTip(why);
}

// The list is hidden while the marks change, so it is not repainted row by row. An empty list has
// no row 0 to make current, hence the test.
void frmMain::setCheckMarks(bool checked) {
    ListTrans_->hide();
    if (ListTrans_->count() > 0) {
        for (int i = 0; i < ListTrans_->count(); ++i) {
            ListTrans_->setChecked(i, checked);
        }
        ListTrans_->setCurrentRow(0);
    }
    ListTrans_->show();
}

void frmMain::cmdAll_Click() {
    setCheckMarks(true);
}

void frmMain::cmdNone_Click() {
    setCheckMarks(false);
}

// The same row number is used in both lists, which holds because they always show the same source.
void frmMain::cmdEdit_Click() {
    const int row = ListTrans_->currentRow();
    if (row < 0) {
        return;
    }
    QString proposed = ListTrans_->text(row);
    QString original = ListRus_->text(row);
    // The lists show a tree's row as a path, such as "Альбом/01 Pesnya.mp3", while the user edits
    // just "01 Pesnya.mp3". locate() gives the folder and the row's index among that folder's own
    // candidates.
    if (TreeCandidates* tree = Tree()) {
        // A row of the tree is edited as its file's own name.
        const auto [folder, own] = tree->locate(row);
        proposed = toQString(folder->candidates.proposed(own));
        original = toQString(folder->candidates.originalText(own));
    }
    const QString answer =
        dialogs_.input(this, tr("Original name:\r\n\r\n%1").arg(shownText(original)), proposed);
    // An empty answer keeps the proposal as it was.
    if (answer.isEmpty()) {
        return;
    }
    // "/" and NUL end or split a name on every system: no file could be given it.
    if (answer.contains(u'/') || answer.contains(QChar(u'\0'))) {
        dialogs_.message(this,
                         tr("The new name of \"%1\" cannot hold a \"/\" or a NUL character, because no file "
                            "name can.\r\nThe file keeps its proposed name.")
                             .arg(original),
                         MessageButtons::Ok, MessageIcon::Critical);
        return;
    }
    ListTrans_->setText(row, answer);
    // Rows that clashed with the old proposal, or clash with the new one, show it.
    ListTrans_->rowsChanged(0, ListTrans_->count() - 1);
}

// Tree() is null after a failed read as well as during one. There is no falling back to the plain
// run, since startTreeRead has emptied its candidates.
void frmMain::cmdGo_Click() {
    if (chkSubfolders_->isChecked()) {
        // Nothing runs while the tree is read: its rows are not shown yet.
        if (Tree() != nullptr) {
            RunTreeOnWindow(*this);
        }
        return;
    }
    RunBatchOnWindow(*this);
}

void frmMain::cmdUndo_Click() {
    // The last run from this folder over its tree is taken back whole.
    if (canUndoTreeRun(File1_->path())) {
        UndoTreeOnWindow(*this);
        return;
    }
    UndoOnWindow(*this);
}

void frmMain::cmdAlpha_Click() {
    runLettersCommand(this, dialogs_, [this] { load(); });
}

// The folder list is set first, and its Change rebuilds the lists. On failure the drive list has
// not been touched yet, so it still matches the folder shown.
void frmMain::openFolder(const std::string& folder) {
    const std::string target = folderToOpen(folder);
    try {
        setFromStep([this, &target] { Dir1_->setPath(target, FolderList::DriveText::itself); });
    } catch (const std::exception&) {
        tellFolderNotOpened(*this, target, currentFailure());
        return;
    }
    // The drive of the folder shown, selected without a drive change (which would show the
    // drive's current folder instead).
    const QSignalBlocker quiet(Drive1_);
    // The drive comes from the path the folder list ended up with, not from the one asked for.
    Drive1_->setDrive(driveOf(Dir1_->path()));
}

// A drag left unaccepted is not dropped on the window, so things that name no folder are turned
// away before the drop.
void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() != nullptr && droppedFolder(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() != nullptr && droppedFolder(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    const std::optional<std::string> folder =
        event->mimeData() != nullptr ? droppedFolder(*event->mimeData()) : std::nullopt;
    if (!folder) {
        return;
    }
    event->acceptProposedAction();
    // dropEvent is called by Qt, which exceptions must not pass through, so a failure openFolder
    // does not handle itself is shown by runRaised.
    runRaised([this, &folder] { openFolder(*folder); });
}

// Plain Escape takes the same way out as the Exit button, through close(), in place of QDialog's
// own reject. Other keys go to QDialog, where Enter presses the default button, Go.
void frmMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace korvane
