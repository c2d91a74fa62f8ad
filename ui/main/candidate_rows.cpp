#include "ui/main/candidate_rows.h"

#include <QColor>

#include "core/name_reading.h"
#include "ui/controls/qt_text.h"

namespace korvane {

QString unfitNameText(const CandidateList& candidates, int row, UnfitName why) {
    switch (why) {
        case UnfitName::tooLong: {
            const NameLimit& limit = candidates.nameLimit();
            const auto length = static_cast<qulonglong>(nameLength(candidates.proposedUtf8(row), limit));
            const auto most = static_cast<qulonglong>(limit.most);
            return limit.utf16
                       ? QStringLiteral(
                             "Too long for this folder's file system: %1 UTF-16 units, it takes %2")
                             .arg(length)
                             .arg(most)
                       : QStringLiteral("Too long for this folder's file system: %1 bytes, it takes %2")
                             .arg(length)
                             .arg(most);
        }
        case UnfitName::notAName:
            return QStringLiteral("Not a file name: a name cannot be empty, \".\" or \"..\"");
        case UnfitName::holdsSlash:
            return QStringLiteral("A file name cannot hold a \"/\"");
        case UnfitName::holdsNul:
            return QStringLiteral("A file name cannot hold a NUL character");
        case UnfitName::hides:
            return QStringLiteral(
                "The new name begins with \".\": the file would be hidden, so it is left unchecked");
        case UnfitName::none:
            break;
    }
    return {};
}

QString candidateToolTip(const CandidateList& candidates, int row) {
    QString tip = QStringLiteral("Original name: ") + shownText(candidates.originalText(row));
    // A name read in a legacy code page or repaired from a garbling: how it was read.
    if (const std::string how = describeReading(candidates.reading(row)); !how.empty()) {
        tip += QStringLiteral("\n") + QString::fromStdString(how);
    }
    if (candidates.looksGarbled(row)) {
        tip += QStringLiteral(
            "\nThe name still looks garbled after every reading (symbols between its letters), so it is left "
            "unchecked");
    }
    const CandidateList::Clash clash = candidates.clash(row);
    if (clash.withEntry) {
        tip += QStringLiteral("\nAnother file here is already called \"%1\"")
                   .arg(shownText(candidates.clashingEntry(row)));
    }
    if (clash.withProposal) {
        tip += QStringLiteral("\nAnother file would also be renamed to \"%1\"")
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

QString CandidateRows::text(int row) const {
    return toQString(column_ == Column::original ? candidates_.originalText(row) : candidates_.proposed(row));
}

std::string CandidateRows::raw(int row) const {
    return column_ == Column::original ? candidates_.originalRaw(row) : candidates_.proposedUtf8(row);
}

bool CandidateRows::checked(int row) const {
    return column_ == Column::proposed && candidates_.checked(row);
}

int CandidateRows::checkedCount() const {
    return column_ == Column::proposed ? candidates_.checkedCount() : 0;
}

void CandidateRows::setChecked(int row, bool checked) {
    if (column_ == Column::proposed) {
        candidates_.setChecked(row, checked);
    }
}

void CandidateRows::setText(int row, QStringView text) {
    if (column_ == Column::proposed) {
        candidates_.setProposed(row, text.toString().toStdU32String());
    }
}

QVariant CandidateRows::extra(int row, int role) const {
    switch (role) {
        case Qt::ForegroundRole:
            return column_ == Column::proposed && candidates_.clash(row).any() ? QVariant(clashColour())
                                                                               : QVariant();
        case Qt::ToolTipRole:
            if (column_ == Column::proposed) {
                return candidateToolTip(candidates_, row);
            }
            // An original name read in a legacy code page or repaired from a garbling says how.
            if (const std::string how = describeReading(candidates_.reading(row)); !how.empty()) {
                return QString::fromStdString(how);
            }
            return {};
        default:
            return {};
    }
}

}  // namespace korvane
