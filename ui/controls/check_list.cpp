#include "ui/controls/check_list.h"

#include <QMouseEvent>

#include "core/failure.h"
#include "core/int16.h"

namespace korvane {

CheckListModel::CheckListModel(bool checkable, QObject* parent)
    : QAbstractListModel(parent), checkable_(checkable) {}

int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        return row.text;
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

void CheckListModel::clearRows() {
    rows_.clear();
    checkedCount_ = 0;
}

void CheckListModel::appendRow(Row row) {
    const int at = static_cast<int>(rows_.size());
    if (!resetting_) {
        beginInsertRows({}, at, at);
    }
    if (row.checked) {
        ++checkedCount_;
    }
    rows_.push_back(std::move(row));
    if (!resetting_) {
        endInsertRows();
    }
}

void CheckListModel::rowTextChanged(int row) {
    if (!resetting_) {
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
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
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) {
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
    } else if (!model_->rows().empty()) {
        model_->openReset();
        model_->clearRows();
        model_->closeReset();
    }
    pendingCurrent_ = -1;
}

void CheckList::append(const QString& text, std::string raw) {
    const int row = static_cast<int>(model_->rows().size());
    checkedAdd16(row, 1);  // a 32768th row is an overflow
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->appendRow({text, std::move(raw), false});
}

std::int16_t CheckList::count() const {
    return static_cast<std::int16_t>(model_->rows().size());
}

QString CheckList::text(int row) const {
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) {
        return {};
    }
    return model_->rows()[static_cast<std::size_t>(row)].text;
}

void CheckList::setText(int row, const QString& text) {
    checkRow(row);
    auto& r = model_->rows()[static_cast<std::size_t>(row)];
    r.text = text;
    r.raw.clear();
    model_->rowTextChanged(row);
}

std::string CheckList::raw(int row) const {
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) {
        return {};
    }
    const auto& r = model_->rows()[static_cast<std::size_t>(row)];
    if (!r.raw.empty()) {
        return r.raw;
    }
    const QByteArray utf8 = r.text.toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

bool CheckList::checked(int row) const {
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) {
        return false;
    }
    return model_->rows()[static_cast<std::size_t>(row)].checked;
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
        if (current >= 0 && current < static_cast<int>(model_->rows().size())) {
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
