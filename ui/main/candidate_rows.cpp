#include "ui/main/candidate_rows.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QStyle>

#include "core/code_pages.h"
#include "core/name_reading.h"
#include "ui/controls/qt_text.h"

namespace korvane {

QString readingText(NameReading reading) {
    if (reading.plainUtf8()) {
        return {};
    }
    const QString writtenIn =
        QString::fromLatin1(encodingName(reading.writtenIn).data(),
                            static_cast<qsizetype>(encodingName(reading.writtenIn).size()));
    if (reading.garbledThrough != Encoding::Utf8) {
        return CandidateRows::tr("read as %1 garbled through %2")
            .arg(writtenIn,
                 QString::fromLatin1(encodingName(reading.garbledThrough).data(),
                                     static_cast<qsizetype>(encodingName(reading.garbledThrough).size())));
    }
    return CandidateRows::tr("read as %1").arg(writtenIn);
}

QString unfitNameText(const CandidateList& candidates, int row, UnfitName why) {
    switch (why) {
        case UnfitName::tooLong: {
            const NameLimit& limit = candidates.nameLimit();
            const auto length = static_cast<qulonglong>(nameLength(candidates.proposedUtf8(row), limit));
            const auto most = static_cast<qulonglong>(limit.most);
            return limit.utf16
                       ? CandidateRows::tr(
                             "Too long for this folder's file system: %1 UTF-16 units, it takes %2")
                             .arg(length)
                             .arg(most)
                       : CandidateRows::tr("Too long for this folder's file system: %1 bytes, it takes %2")
                             .arg(length)
                             .arg(most);
        }
        case UnfitName::notAName:
            return CandidateRows::tr("Not a file name: a name cannot be empty, \".\" or \"..\"");
        case UnfitName::holdsSlash:
            return CandidateRows::tr("A file name cannot hold a \"/\"");
        case UnfitName::holdsNul:
            return CandidateRows::tr("A file name cannot hold a NUL character");
        case UnfitName::hides:
            return CandidateRows::tr(
                "The new name begins with \".\": the file would be hidden, so it is left unchecked");
        case UnfitName::none:
            break;
    }
    return {};
}

QString candidateToolTip(const CandidateList& candidates, int row) {
    QString tip = CandidateRows::tr("Original name: %1").arg(shownText(candidates.originalText(row)));
    // A name read in a legacy code page or repaired from a garbling: how it was read.
    if (const QString how = readingText(candidates.reading(row)); !how.isEmpty()) {
        tip += QStringLiteral("\n") + how;
    }
    if (candidates.looksGarbled(row)) {
        tip += QStringLiteral(
            "\nThe name still looks garbled after every reading (symbols between its letters), so it is left "
            "unchecked");
    }
    const CandidateList::Clash clash = candidates.clash(row);
    if (clash.withEntry) {
        tip += QStringLiteral("\n") + CandidateRows::tr("Another file here is already called \"%1\"")
                                          .arg(shownText(candidates.clashingEntry(row)));
    }
    if (clash.withProposal) {
        tip += QStringLiteral("\n") + CandidateRows::tr("Another file would also be renamed to \"%1\"")
                                          .arg(shownText(candidates.clashingProposal(row)));
    }
    if (clash.unfit != UnfitName::none) {
        tip += QStringLiteral("\n") + unfitNameText(candidates, row, clash.unfit);
    }
    return tip;
}

QColor clashColour() {
    return {255, 0, 0};
}

QColor readableClashColour(const QColor& background) {
    // Pure red on a light background; on a dark one (a dark palette) a light red, which
    // keeps its contrast.
    return background.lightnessF() < 0.5 ? QColor(255, 128, 128) : clashColour();
}

void ClashRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (!foreground.isValid() || foreground.value<QColor>() != clashColour()) {
        return;
    }
    option->palette.setColor(QPalette::Text, readableClashColour(option->palette.color(QPalette::Base)));
    // Selected, the row stays red: white on a dark red, in place of the highlight's colours.
    option->palette.setColor(QPalette::Highlight, QColor(160, 0, 0));
    option->palette.setColor(QPalette::HighlightedText, Qt::white);
}

namespace {

// A tree row's text: its folder below the top, its own name, and "/" for a folder.
QString treeRowText(const TreeFolder& folder, int row, std::u32string_view own) {
    QString text;
    if (!folder.relativeText.empty()) {
        text = toQString(folder.relativeText) + u'/';
    }
    text += toQString(own);
    if (folder.isFolderRow(row)) {
        text += u'/';
    }
    return text;
}

std::string treeRowRaw(const TreeFolder& folder, int row, const std::string& own) {
    std::string raw = folder.relative.empty() ? std::string() : folder.relative + "/";
    raw += own;
    if (folder.isFolderRow(row)) {
        raw += '/';
    }
    return raw;
}

}  // namespace

QString treeCandidateToolTip(const TreeCandidates& tree, int row) {
    const auto [folder, own] = tree.locate(row);
    return candidateToolTip(folder->candidates, own);
}

QString CandidateRows::text(int row) const {
    if (tree_ != nullptr) {
        const auto [folder, own] = tree_->locate(row);
        const CandidateList& rows = folder->candidates;
        return treeRowText(*folder, own,
                           column_ == Column::original ? rows.originalText(own) : rows.proposed(own));
    }
    if (column_ == Column::proposed) {
        return qStringFromUtf8(candidates_.proposedBytes(row));
    }
    // Nearly every original's text is its bytes' UTF-8, read as such.
    const std::u32string_view kept = candidates_.originalTextIfNotRaw(row);
    return kept.empty() ? qStringFromUtf8(candidates_.originalBytes(row)) : toQString(kept);
}

std::string CandidateRows::raw(int row) const {
    if (tree_ != nullptr) {
        const auto [folder, own] = tree_->locate(row);
        const CandidateList& rows = folder->candidates;
        return treeRowRaw(*folder, own,
                          column_ == Column::original ? rows.originalRaw(own) : rows.proposedUtf8(own));
    }
    return column_ == Column::original ? candidates_.originalRaw(row) : candidates_.proposedUtf8(row);
}

int CandidateRows::size() const {
    return tree_ != nullptr ? tree_->size() : candidates_.size();
}

bool CandidateRows::checked(int row) const {
    if (column_ != Column::proposed) {
        return false;
    }
    if (tree_ != nullptr) {
        const auto [folder, own] = tree_->locate(row);
        return folder->candidates.checked(own);
    }
    return candidates_.checked(row);
}

int CandidateRows::checkedCount() const {
    if (column_ != Column::proposed) {
        return 0;
    }
    return tree_ != nullptr ? tree_->checkedCount() : candidates_.checkedCount();
}

void CandidateRows::setChecked(int row, bool checked) {
    if (column_ != Column::proposed) {
        return;
    }
    if (tree_ != nullptr) {
        const auto [folder, own] = tree_->locate(row);
        folder->candidates.setChecked(own, checked);
        return;
    }
    candidates_.setChecked(row, checked);
}

void CandidateRows::setText(int row, QStringView text) {
    if (column_ != Column::proposed) {
        return;
    }
    if (tree_ != nullptr) {
        const auto [folder, own] = tree_->locate(row);
        folder->candidates.setProposed(own, text.toString().toStdU32String());
        return;
    }
    candidates_.setProposed(row, text.toString().toStdU32String());
}

QVariant CandidateRows::extra(int row, int role) const {
    const CandidateList* rows = &candidates_;
    int own = row;
    if (tree_ != nullptr) {
        const auto located = tree_->locate(row);
        rows = &located.first->candidates;
        own = located.second;
    }
    switch (role) {
        case Qt::ForegroundRole:
            return column_ == Column::proposed && rows->clash(own).any() ? QVariant(clashColour())
                                                                         : QVariant();
        case Qt::DecorationRole:
            // A mark that is not colour alone: a warning sign before a row that clashes.
            if (column_ == Column::proposed && rows->clash(own).any()) {
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            return {};
        case Qt::AccessibleDescriptionRole:
        case Qt::ToolTipRole:
            // A screen reader hears what the tooltip shows: the original name, how it was
            // read, each clash.
            if (column_ == Column::proposed) {
                return candidateToolTip(*rows, own);
            }
            // An original name read in a legacy code page or repaired from a garbling says how.
            if (const QString how = readingText(rows->reading(own)); !how.isEmpty()) {
                return how;
            }
            return {};
        default:
            return {};
    }
}

}  // namespace korvane
