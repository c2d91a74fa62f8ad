#pragma once
// The main window: drive and folder navigation, the candidate lists and their commands.

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "batch/candidate_list.h"
#include "batch/tree_candidates.h"
#include "core/failure.h"
#include "core/letter_table.h"
#include "names/case_folding.h"
#include "ui/controls/check_box.h"
#include "ui/controls/check_list.h"
#include "ui/controls/dialogs.h"
#include "ui/controls/drive_list.h"
#include "ui/controls/file_list.h"
#include "ui/controls/folder_list.h"
#include "ui/controls/label.h"
#include "ui/main/candidate_rows.h"
#include "undo/undo_run.h"

class QPushButton;

namespace korvane {

class FolderReadAhead;

class frmMain : public QDialog {
    Q_OBJECT
public:
    // `drives` is where the drive list reads the drives from (the system's unless given).
    explicit frmMain(Dialogs& dialogs, QWidget* parent = nullptr, DriveList::DriveSource drives = {});
    // Ends a read of the tree in progress first.
    ~frmMain() override;

    // The start-up step: reads Letters.txt and runs the drive change, which fills the lists.
    // On failure it shows the table-file failure message, closes the window and returns false.
    // Where `readAhead` has read the folder the step shows, the step takes its listing in
    // place of reading the folder again (it reads it itself where the read-ahead has none).
    bool load(FolderReadAhead* readAhead = nullptr);

    // Empties the candidates and refills them from the file list: every file whose name
    // holds a Russian letter, beside its proposed name, all checked, row 0 current. Both
    // lists show them. Takes at most 32767 candidates and says how many were left out.
    void RebuildLists();

    // The window's handlers, callable as operations.
    void Drive1_Change();
    void Dir1_Change();
    void cmdRefresh_Click();
    void cmdExit_Click();
    void cmdAll_Click();
    void cmdNone_Click();
    void cmdEdit_Click();
    void cmdGo_Click();
    void cmdAlpha_Click();
    // Takes the last run in this folder back (the button is enabled only when it can).
    void cmdUndo_Click();

    // Shows `folder` (a file: its folder) with its drive selected, as the start-up step shows
    // the working folder, and rebuilds the lists. A folder that cannot be opened is reported
    // and the window keeps its folder.
    void openFolder(const std::string& folder);

    // Enables Undo when the last run in the folder shown can be taken back; when its
    // journal cannot be used, the button's tooltip says why. RebuildLists ends with it.
    void updateUndo();

    // The parts that the batch run and the letters command work with.
    // The candidates, as both lists show them and the batch run reads them. Change them
    // through the lists, so that the lists show every change.
    const CandidateList& Candidates() const { return candidates_; }
    // With "Sub-folders" checked: the rows of the tree once it is read (null while it is
    // read, and without "Sub-folders"). The lists then show these rows.
    TreeCandidates* Tree() { return treeShown_ ? tree_.get() : nullptr; }
    // Whether a read of the tree is in progress.
    bool readingTree() const { return treeReader_.joinable(); }
    CheckBox& chkSubfolders() { return *chkSubfolders_; }
    CheckBox& chkFolders() { return *chkFolders_; }
    CheckList& ListRus() { return *ListRus_; }
    CheckList& ListTrans() { return *ListTrans_; }
    CheckBox& chkCopy() { return *chkCopy_; }
    FileList& File1() { return *File1_; }
    FolderList& Dir1() { return *Dir1_; }
    DriveList& Drive1() { return *Drive1_; }
    Label& Label1() { return *Label1_; }
    const LetterTable& Letters() const { return Letters_; }
    Dialogs& dialogs() { return dialogs_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A folder, or a file meaning its folder, dropped on the window opens there.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls(DriveList::DriveSource drives);
    void setCheckMarks(bool checked);
    // Sets a control from one of the window's own steps. A failure of the Change handler
    // that the set raised comes back out of the set, as it would from a direct call.
    template <class Set>
    void setFromStep(Set set);
    // Runs a handler raised by a control or a button: a failure goes back to the step that
    // set the control, or, when the user raised it, is shown.
    template <class Handler>
    void runRaised(Handler handler);
    void showUnhandled(const Failure& failure);
    // Reads `folder` in one pass for the folder list: gives its files to the file list and
    // returns its sub-folders (keeping them for the clashes).
    NameList readFolder(const std::string& folder);
    // "Sub-folders": the tree below the folder read on a thread of its own, the lists empty
    // and Label1 counting the folders read until it is; a new read (or none) cancels it.
    void startTreeRead();
    void cancelTreeRead();
    void treeReadDone(unsigned generation, const std::shared_ptr<TreeCandidates>& tree,
                      std::optional<Failure> failure);
    void showTree();
    void setRows(TreeCandidates* tree);

    Dialogs& dialogs_;
    LetterTable Letters_;
    CandidateList candidates_;
    // The sub-folders of the folder last read, for the clashes with them.
    std::string subfoldersOf_;
    NameList subfolders_;
    CaseFoldingCache caseFolding_;
    UndoCheck undoCheck_;  // whether Undo can take the last run back, asked at every rebuild
    CandidateRows rusRows_{candidates_, CandidateRows::Column::original};
    CandidateRows transRows_{candidates_, CandidateRows::Column::proposed};

    std::unique_ptr<TreeCandidates> tree_;
    bool treeShown_ = false;
    std::thread treeReader_;
    std::shared_ptr<std::atomic<bool>> treeCancel_;
    unsigned treeGeneration_ = 0;

    DriveList* Drive1_ = nullptr;
    FolderList* Dir1_ = nullptr;
    Label* Label1_ = nullptr;
    CheckList* ListTrans_ = nullptr;
    CheckList* ListRus_ = nullptr;
    FileList* File1_ = nullptr;
    QPushButton* cmdGo_ = nullptr;
    CheckBox* chkCopy_ = nullptr;
    QPushButton* cmdRefresh_ = nullptr;
    QPushButton* cmdEdit_ = nullptr;
    QPushButton* cmdAll_ = nullptr;
    QPushButton* cmdNone_ = nullptr;
    QPushButton* cmdAlpha_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    QPushButton* cmdUndo_ = nullptr;
    CheckBox* chkSubfolders_ = nullptr;
    CheckBox* chkFolders_ = nullptr;

    FolderReadAhead* readAhead_ = nullptr;  // only while the start-up step runs
    int stepDepth_ = 0;
    std::optional<Failure> raisedFailure_;
};

}  // namespace korvane
