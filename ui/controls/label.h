#pragma once
// A text label whose text colour can be set.

#include <QColor>
#include <QLabel>

namespace korvane {

class Label : public QLabel {
    Q_OBJECT
  public:
    explicit Label(QWidget* parent = nullptr);

    // text() and setText() are QLabel's.
    void setTextColor(const QColor& color);
    QColor textColor() const;
};

}  // namespace korvane
