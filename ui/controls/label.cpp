/*
 * Keeps the text colour in the label's own palette and sets plain-text format, so markup in a text
 * shows literally.
 */
#include "ui/controls/label.h"

#include <QPalette>

namespace korvane {

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void Label::setTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor Label::textColor() const {
    return palette().color(QPalette::WindowText);
}

}  // namespace korvane
