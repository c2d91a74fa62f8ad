#pragma once
// A list box whose rows are kept in the order appended, optionally with a check box on
// every row. Row counts and indexes are 16-bit; -1 means no current row.
//
// While the list is hidden, clearing and appending touch only the rows: the view hears of
// them once, as one model reset, when the list is shown again. So a rebuild of 32767 rows
// between hide() and show() costs one reset, not 32767 insertions.

#include <QAbstractListModel>
#include <QListView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class CheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CheckListModel(bool checkable, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Row reads; `row` must be a row of the model.
    int size() const { return static_cast<int>(rows_.size()); }
    QString text(int row) const;
    // The bytes given with the row, or the UTF-8 of its text.
    std::string raw(int row) const;
    bool checked(int row) const { return rows_[static_cast<std::size_t>(row)].checked; }

    bool checkable() const { return checkable_; }
    int checkedCount() const { return checkedCount_; }
    void setChecked(int row, bool checked);
    // Replaces a row's text; its bytes become the new text's UTF-8.
    void setText(int row, QStringView text);
    void clearRows();
    // Room for `rows` rows of about `textUnits` UTF-16 units in all, made once.
    void reserve(std::size_t rows, std::size_t textUnits);
    // Appends a row; the view hears of it unless a reset is open. Empty `raw`: the row's
    // bytes are its text's UTF-8.
    void appendRow(QStringView text, std::string_view raw, bool checked);
    void appendRow(std::u32string_view text, std::string_view raw, bool checked);

    // The UTF-16 units held for the rows' texts, replaced texts not yet reclaimed included.
    std::size_t storedTextUnits() const { return texts_.size(); }

    // A reset that stays open while the owner changes the rows unseen.
    bool resetting() const { return resetting_; }
    void openReset();
    void closeReset();

signals:
    void checkToggledByUser(int row);

private:
    // The rows' texts lie end to end in texts_ and their given bytes in raws_, so that a
    // list of 32767 rows is a few allocations, not tens of thousands, and clearing it frees
    // nothing row by row. A QString is made only for a row that is read.
    struct Row {
        std::size_t text;
        std::size_t raw;
        std::uint32_t textLength;
        std::uint32_t rawLength;  // 0: the row's bytes are its text's UTF-8
        bool checked;
    };
    QStringView textOf(const Row& row) const;
    void pushRow(std::size_t textAt, std::string_view raw, bool checked);
    void reclaimReplacedTexts();

    std::u16string texts_;
    std::string raws_;
    std::vector<Row> rows_;
    std::size_t liveTextUnits_ = 0;  // units of texts_ that rows still use
    bool checkable_;
    bool resetting_ = false;
    int checkedCount_ = 0;
};

class CheckList : public QListView {
    Q_OBJECT
public:
    // `checkable`: a check box on every row (the candidate lists); else a plain list box.
    explicit CheckList(bool checkable, QWidget* parent = nullptr);

    void clear();
    // Room for `rows` rows, made at once, for a caller that knows how many it will append:
    // the list then does not grow step by step, copying its rows each time.
    void reserve(int rows);
    // Appends a row at the end. `raw` keeps a name's original bytes beside its text.
    // Fails with an overflow when the list already holds 32767 rows.
    void append(QStringView text, std::string_view raw = {});
    // The same, from UTF-32 text (no QString is made).
    void append(std::u32string_view text, std::string_view raw = {});
    std::int16_t count() const;

    // The text of a row; an index with no row reads as the empty text.
    QString text(int row) const;
    // Replaces a row's text; its bytes become the new text's UTF-8. Fails for an index
    // with no row. Keeps the check mark and the current row.
    void setText(int row, const QString& text);
    // The bytes appended with the row, or the UTF-8 of its text; empty for no row.
    std::string raw(int row) const;

    // Check marks; an index with no row reads as clear, setting it fails.
    bool checked(int row) const;
    void setChecked(int row, bool checked);
    std::int16_t checkedCount() const;

    // The current row, -1 for none. Setting -1 leaves no current row; setting an index
    // with no row fails.
    std::int16_t currentRow() const;
    void setCurrentRow(int row);

    void setVisible(bool visible) override;

    CheckListModel* listModel() const { return model_; }

signals:
    // A double-click on a row.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void beginUnseenChange();
    void checkRow(int row) const;

    CheckListModel* model_;
    int pendingCurrent_ = -1;  // the current row while the view is not told of changes
};

}  // namespace korvane
