#include "ui/controls/check_list.h"

#include <QMouseEvent>
#include <algorithm>
#include <stdexcept>

#include "core/failure.h"
#include "core/int16.h"
#include "ui/controls/qt_text.h"

namespace korvane {

QStringView CheckListStore::textOf(const Row& row) const {
    return QStringView(texts_.data() + row.text, static_cast<qsizetype>(row.textLength));
}

QString CheckListStore::text(int row) const {
    return textOf(rows_[static_cast<std::size_t>(row)]).toString();
}

std::string CheckListStore::raw(int row) const {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.rawLength != 0) {
        return raws_.substr(r.raw, r.rawLength);
    }
    const QByteArray utf8 = textOf(r).toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

void CheckListStore::setChecked(int row, bool checked) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.checked != checked) {
        r.checked = checked;
        checkedCount_ += checked ? 1 : -1;
    }
}

void CheckListStore::setText(int row, QStringView text) {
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
}

// Texts that were replaced leave unused units behind; once they outweigh the texts in
// use, the texts are copied afresh, end to end.
void CheckListStore::reclaimReplacedTexts() {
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

void CheckListStore::clearRows() {
    texts_.clear();
    raws_.clear();
    rows_.clear();
    liveTextUnits_ = 0;
    checkedCount_ = 0;
}

void CheckListStore::reserve(std::size_t rows, std::size_t textUnits) {
    rows_.reserve(rows);
    texts_.reserve(textUnits);
}

void CheckListStore::pushRow(std::size_t textAt, std::string_view raw) {
    const std::size_t length = texts_.size() - textAt;
    liveTextUnits_ += length;
    rows_.push_back({textAt, raws_.size(), static_cast<std::uint32_t>(length),
                     static_cast<std::uint32_t>(raw.size()), false});
    raws_.append(raw);
}

void CheckListStore::appendRow(QStringView text, std::string_view raw) {
    const std::size_t at = texts_.size();
    texts_.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    pushRow(at, raw);
}

void CheckListStore::appendRow(std::u32string_view text, std::string_view raw) {
    const std::size_t at = texts_.size();
    appendUtf16(texts_, text);
    pushRow(at, raw);
}

CheckListModel::CheckListModel(CheckListRows& rows, bool checkable, QObject* parent)
    : QAbstractListModel(parent), rows_(rows), checkable_(checkable) {}

int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.size();
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return shownText(rows_.text(index.row()));
        case Qt::CheckStateRole:
            if (checkable_) {
                return rows_.checked(index.row()) ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        default:
            return rows_.extra(index.row(), role);
    }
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
    if (rows_.checked(row) == checked) {
        return;
    }
    rows_.setChecked(row, checked);
    if (!resetting_) {
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }
}

void CheckListModel::setText(int row, QStringView text) {
    rows_.setText(row, text);
    if (!resetting_) {
        const QModelIndex i = index(row);
        emit dataChanged(i, i);
    }
}

void CheckListModel::rowsChanged(int first, int last) {
    if (!resetting_ && first <= last) {
        emit dataChanged(index(first), index(last));
    }
}

void CheckListModel::beginAppend() {
    if (!resetting_) {
        beginInsertRows({}, size(), size());
    }
}

void CheckListModel::endAppend() {
    if (!resetting_) {
        endInsertRows();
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
    : QListView(parent),
      store_(std::make_unique<CheckListStore>()),
      model_(new CheckListModel(*store_, checkable, this)) {
    setModel(model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

CheckList::CheckList(CheckListRows& rows, bool checkable, QWidget* parent)
    : QListView(parent), model_(new CheckListModel(rows, checkable, this)) {
    setModel(model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

CheckListStore& CheckList::ownRows() {
    if (!store_) {
        // A list that shows another owner's rows is filled by that owner.
        throw std::logic_error("CheckList: rows are not the list's own");
    }
    return *store_;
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
    CheckListStore& rows = ownRows();
    if (isHidden()) {
        beginUnseenChange();
        rows.clearRows();
    } else if (rows.size() != 0) {
        model_->openReset();
        rows.clearRows();
        model_->closeReset();
    }
    pendingCurrent_ = -1;
}

void CheckList::beginRowsReset() {
    beginUnseenChange();
    pendingCurrent_ = -1;
}

void CheckList::endRowsReset() {
    if (!isHidden()) {
        endUnseenChange();
    }
}

void CheckList::rowsChanged(int first, int last) {
    model_->rowsChanged(std::max(first, 0), std::min(last, model_->size() - 1));
}

void CheckList::reserve(int rows) {
    // Room for names of the usual length; a longer name makes the text grow as it would.
    constexpr std::size_t kUnitsPerRow = 48;
    const auto count = static_cast<std::size_t>(std::max(rows, 0));
    ownRows().reserve(count, count * kUnitsPerRow);
}

void CheckList::append(QStringView text, std::string_view raw) {
    CheckListStore& rows = ownRows();
    checkedAdd16(rows.size(), 1);  // a 32768th row is an overflow
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->beginAppend();
    rows.appendRow(text, raw);
    model_->endAppend();
}

void CheckList::append(std::u32string_view text, std::string_view raw) {
    CheckListStore& rows = ownRows();
    checkedAdd16(rows.size(), 1);
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->beginAppend();
    rows.appendRow(text, raw);
    model_->endAppend();
}

std::int16_t CheckList::count() const {
    return static_cast<std::int16_t>(model_->size());
}

QString CheckList::text(int row) const {
    if (row < 0 || row >= model_->size()) {
        return {};
    }
    return model_->rows().text(row);
}

void CheckList::setText(int row, const QString& text) {
    checkRow(row);
    model_->setText(row, text);
}

std::string CheckList::raw(int row) const {
    if (row < 0 || row >= model_->size()) {
        return {};
    }
    return model_->rows().raw(row);
}

bool CheckList::checked(int row) const {
    if (row < 0 || row >= model_->size()) {
        return false;
    }
    return model_->rows().checked(row);
}

void CheckList::setChecked(int row, bool checked) {
    checkRow(row);
    if (isHidden()) {
        beginUnseenChange();
    }
    model_->setChecked(row, checked);
}

std::int16_t CheckList::checkedCount() const {
    return static_cast<std::int16_t>(model_->rows().checkedCount());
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

void CheckList::endUnseenChange() {
    if (model_->resetting()) {
        const int current = pendingCurrent_;
        model_->closeReset();
        if (current >= 0 && current < model_->size()) {
            selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::ClearAndSelect);
        }
    }
}

void CheckList::setVisible(bool visible) {
    if (visible) {
        endUnseenChange();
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
