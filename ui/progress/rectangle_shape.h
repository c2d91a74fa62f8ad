#pragma once
// A rectangle shape: an outline or a solid block, placed and sized in twips. Its width is kept
// as the float it was given (a bar may be 1987.5 twips wide) and drawn rounded to pixels.

#include <QColor>
#include <QWidget>

#include "ui/controls/twips.h"

namespace korvane {

class RectangleShape : public QWidget {
    Q_OBJECT
public:
    enum class Fill { None, Solid };

    // An outline in the window's text colour (Fill::None), or a block whose fill and outline
    // are both `colour` (Fill::Solid).
    RectangleShape(QWidget* parent, const TwipRect& rect, Fill fill, QColor colour = {});

    // The width in twips, exactly as last set.
    float Width() const { return width_; }
    // Sets the width in twips; left edge, top and height stay. A width below zero draws nothing.
    void setWidth(float twips);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    TwipRect rect_;  // its width as laid out; width_ is the one drawn
    float width_;
    Fill fill_;
    QColor colour_;
};

}  // namespace korvane
