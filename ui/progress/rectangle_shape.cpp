#include "ui/progress/rectangle_shape.h"

#include <QPainter>

namespace korvane {

RectangleShape::RectangleShape(QWidget* parent, const TwipRect& rect, Fill fill, QColor colour)
    : QWidget(parent), rect_(rect), width_(static_cast<float>(rect.width)), fill_(fill), colour_(colour) {
    // Shapes only draw; clicks go to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    place();
}

void RectangleShape::setWidth(float twips) {
    width_ = twips;
    place();
}

void RectangleShape::place() {
    const QRect pixels(twipsToPixels(rect_.left), twipsToPixels(rect_.top), twipsToPixels(width_),
                       twipsToPixels(rect_.height));
    // A bar moves by whole pixels a few hundred times in a run of thousands of writes.
    if (pixels != geometry()) {
        setGeometry(pixels);
    }
}

void RectangleShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (fill_ == Fill::Solid) {
        painter.fillRect(rect(), colour_);
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace korvane
