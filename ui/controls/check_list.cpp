#include "ui/controls/check_list.h"

#include <QMouseEvent>
#include <algorithm>

#include "core/failure.h"
#include "core/int16.h"
#include "ui/controls/qt_text.h"

namespace korvane {

CheckListModel::CheckListModel(bool checkable, QObject* parent)
    : QAbstractListModel(parent), checkable_(checkable) {}

int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QStringView CheckListModel::textOf(const Row& row) const {
    return QStringView(texts_.data() + row.text, static_cast<qsizetype>(row.textLength));
}

QString CheckListModel::text(int row) const {
    return textOf(rows_[static_cast<std::size_t>(row)]).toString();
}

std::string CheckListModel::raw(int row) const {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.rawLength != 0) {
        return raws_.substr(r.raw, r.rawLength);
    }
    const QByteArray utf8 = textOf(r).toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        return textOf(row).toString();
    }
    if (role == Qt::CheckStateRole && checkable_) {
        return row.checked ? Qt::Checked : Qt::Unchecked;
    }
    return {};
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkable_ || role != Qt::CheckStateRole || !index.isValid()) {
        return false;
    }
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    emit checkToggledByUser(index.row());
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    if (checkable_ && index.isValid()) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

void CheckListModel::setChecked(int row, bool checked) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.checked == checked) {
        return;
    }
    r.checked = checked;
    checkedCount_ += checked ? 1 : -1;
    if (!resetting_) {
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }
}

void CheckListModel::setText(int row, QStringView text) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    liveTextUnits_ -= r.textLength;
    liveTextUnits_ += static_cast<std::size_t>(text.size());
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    if (static_cast<std::size_t>(text.size()) <= r.textLength) {
        // Fits where the old text was; the units left over are reclaimed later.
        std::copy(units, units + text.size(), texts_.begin() + static_cast<std::ptrdiff_t>(r.text));
    } else {
        r.text = texts_.size();
        texts_.append(units, static_cast<std::size_t>(text.size()));
    }
    r.textLength = static_cast<std::uint32_t>(text.size());
    r.rawLength = 0;
    reclaimReplacedTexts();
    if (!resetting_) {
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

// Texts that were replaced leave unused units behind; once they outweigh the texts in
// use, the texts are copied afresh, end to end.
void CheckListModel::reclaimReplacedTexts() {
    constexpr std::size_t kSlack = 4096;
    if (texts_.size() <= 2 * liveTextUnits_ + kSlack) {
        return;
    }
    std::u16string packed;
    packed.reserve(liveTextUnits_);
    for (Row& r : rows_) {
        const std::size_t at = packed.size();
        packed.append(texts_, r.text, r.textLength);
        r.text = at;
    }
    texts_ = std::move(packed);
}

void CheckListModel::clearRows() {
    texts_.clear();
    raws_.clear();
    rows_.clear();
    liveTextUnits_ = 0;
    checkedCount_ = 0;
}

void CheckListModel::reserve(std::size_t rows, std::size_t textUnits) {
    rows_.reserve(rows);
    texts_.reserve(textUnits);
}

void CheckListModel::pushRow(std::size_t textAt, std::string_view raw, bool checked) {
    const int at = size();
    if (!resetting_) {
        beginInsertRows({}, at, at);
    }
    const std::size_t length = texts_.size() - textAt;
    liveTextUnits_ += length;
    rows_.push_back({textAt, raws_.size(), static_cast<std::uint32_t>(length),
                     static_cast<std::uint32_t>(raw.size()), checked});
    raws_.append(raw);
    if (checked) {
        ++checkedCount_;
    }
    if (!resetting_) {
        endInsertRows();
    }
}

void CheckListModel::appendRow(QStringView text, std::string_view raw, bool checked) {
    const std::size_t at = texts_.size();
    texts_.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    pushRow(at, raw, checked);
}

void CheckListModel::appendRow(std::u32string_view text, std::string_view raw, bool checked) {
    const std::size_t at = texts_.size();
    appendUtf16(texts_, text);
    pushRow(at, raw, checked);
}

void CheckListModel::openReset() {
    if (!resetting_) {
        beginResetModel();
        resetting_ = true;
    }
}

void CheckListModel::closeReset() {
    if (resetting_) {
        resetting_ = false;
        endResetModel();
    }
}

CheckList::CheckList(bool checkable, QWidget* parent)
    : QListView(parent), model_(new CheckListModel(checkable, this)) {
    setModel(model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CheckList::checkRow(int row) const {
    if (row < 0 || row >= model_->size()) {
        throw indexOutOfRangeFailure();
    }
}

void CheckList::beginUnseenChange() {
    if (!model_->resetting()) {
        pendingCurrent_ = currentIndex().isValid() ? currentIndex().row() : -1;
        model_->openReset();
    }
}

void CheckList::clear() {
    if (isHidden()) {
        beginUnseenChange();
        model_->clearRows();
    } else if (model_->size() != 0) {
        model_->openReset();
        model_->clearRows();
        model_->closeReset();
    }
    pendingCurrent_ = -1;
}

void CheckList::reserve(int rows) {
    // Room for names of the usual length; a longer name makes the text grow as it would.
    constexpr std::size_t kUnitsPerRow = 48;
    const auto count = static_cast<std::size_t>(std::max(rows, 0));
    model_->reserve(count, count * kUnitsPerRow);
}

void CheckList::append(QStringView text, std::string_view raw) {
    checkedAdd16(model_->size(), 1);  // a 32768th row is an overflow
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->appendRow(text, raw, false);
}

void CheckList::append(std::u32string_view text, std::string_view raw) {
    checkedAdd16(model_->size(), 1);
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->appendRow(text, raw, false);
}

std::int16_t CheckList::count() const {
    return static_cast<std::int16_t>(model_->size());
}

QString CheckList::text(int row) const {
    if (row < 0 || row >= model_->size()) {
        return {};
    }
    return model_->text(row);
}

void CheckList::setText(int row, const QString& text) {
    checkRow(row);
    model_->setText(row, text);
}

std::string CheckList::raw(int row) const {
    if (row < 0 || row >= model_->size()) {
        return {};
    }
    return model_->raw(row);
}

bool CheckList::checked(int row) const {
    if (row < 0 || row >= model_->size()) {
        return false;
    }
    return model_->checked(row);
}

void CheckList::setChecked(int row, bool checked) {
    checkRow(row);
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->setChecked(row, checked);
}

std::int16_t CheckList::checkedCount() const {
    return static_cast<std::int16_t>(model_->checkedCount());
}

std::int16_t CheckList::currentRow() const {
    if (model_->resetting()) {
        return static_cast<std::int16_t>(pendingCurrent_);
    }
    const QModelIndex i = currentIndex();
    return static_cast<std::int16_t>(i.isValid() ? i.row() : -1);
}

void CheckList::setCurrentRow(int row) {
    if (row != -1) {
        checkRow(row);
    }
    if (model_->resetting()) {
        pendingCurrent_ = row;
        return;
    }
    if (row == -1) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = model_->index(row);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void CheckList::setVisible(bool visible) {
    if (visible && model_->resetting()) {
        const int current = pendingCurrent_;
        model_->closeReset();
        if (current >= 0 && current < model_->size()) {
            selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::ClearAndSelect);
        }
    }
    QListView::setVisible(visible);
}

void CheckList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid()) {
        emit DblClick();
    }
}

}  // namespace korvane
