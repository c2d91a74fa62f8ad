#pragma once
// The candidates as the main window's two lists show them: ListRus the original names,
// ListTrans the proposed names with their check marks.

#include <QCoreApplication>
#include <QStyledItemDelegate>

#include "batch/candidate_list.h"
#include "batch/tree_candidates.h"
#include "ui/controls/check_list.h"

namespace korvane {

// What the tooltip of a row of ListTrans says: its original name, then each clash of its
// proposal, one a line.
QString candidateToolTip(const CandidateList& candidates, int row);

// How a name's bytes were read, when not as plain UTF-8 ("read as CP866"); empty otherwise.
QString readingText(NameReading reading);

// Why a row's proposal cannot be given, as its tooltip says it.
QString unfitNameText(const CandidateList& candidates, int row, UnfitName why);

// The same for a row of a tree: its folder's candidates say.
QString treeCandidateToolTip(const TreeCandidates& tree, int row);

// The colour a row of ListTrans is drawn in when its proposal clashes.
QColor clashColour();

// The red of a clash where it must stand on `background`: pure red on a light one, a light
// red on a dark one (a dark palette).
QColor readableClashColour(const QColor& background);

// Draws the rows of ListTrans with the red of a clash readable on a dark palette, and a
// selected clash in white on dark red, not in the highlight's colours.
class ClashRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class CandidateRows : public CheckListRows {
    Q_DECLARE_TR_FUNCTIONS(CandidateRows)

public:
    enum class Column { original, proposed };
    CandidateRows(CandidateList& candidates, Column column) : candidates_(candidates), column_(column) {}

    // Shows the rows of a tree in place of the folder's candidates (none: the folder's again).
    // A tree's row shows its path below the top folder ("Альбом/01 Pesnya.mp3", a folder's
    // with a "/" after it); an edit (setText) gives the file's own name.
    void setTree(TreeCandidates* tree) { tree_ = tree; }
    TreeCandidates* tree() const { return tree_; }

    int size() const override;
    QString text(int row) const override;
    std::string raw(int row) const override;
    // Only the proposed names carry marks; the originals read as unchecked and take none.
    bool checked(int row) const override;
    int checkedCount() const override;
    void setChecked(int row, bool checked) override;
    // Only a proposed name is edited; the original names are the files' own.
    void setText(int row, QStringView text) override;
    // ListTrans: a clashing row in red; the tooltip of every row.
    QVariant extra(int row, int role) const override;

private:
    CandidateList& candidates_;
    Column column_;
    TreeCandidates* tree_ = nullptr;
};

}  // namespace korvane
