/*
 * Draws the toolbar and item icons with QPainter at 16 by 16 pixels instead of loading image
 * files. draw() supplies a transparent, antialiased canvas and wraps the result in an icon. Each
 * public function passes a lambda that paints one motif, and sheet() draws the outlined rectangles
 * that several of them stack.
 */
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace Artwork {
namespace {

constexpr int Size = 16;

// Each call paints onto a fresh pixmap, so the icons share no drawing state.
QIcon draw(const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(Size, Size);
    // The transparent fill lets the toolbar show through wherever the lambda paints nothing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return QIcon(pixmap);
}

// Coordinates ending in .5 put the 1-pixel outline on pixel centres. With antialiasing, each edge
// then covers one pixel row or column rather than two half-toned ones.
void sheet(QPainter& p, const QRectF& r, const QColor& fill)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(fill);
    p.drawRect(r);
}

}

QIcon cut()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.drawLine(QPointF(5, 1), QPointF(10, 10));
        p.drawLine(QPointF(11, 1), QPointF(6, 10));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 60, 160), 1.5));
        p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
    });
}

QIcon copy()
{
    return draw([](QPainter& p) {
        // Later sheets paint over earlier ones, so the call order decides which sheet lies on top.
        sheet(p, QRectF(1.5, 1.5, 8, 10), Qt::white);
        sheet(p, QRectF(6.5, 4.5, 8, 10), QColor(230, 240, 255));
    });
}

QIcon paste()
{
    return draw([](QPainter& p) {
        sheet(p, QRectF(1.5, 2.5, 10, 12), QColor(190, 140, 80));
        sheet(p, QRectF(4.5, 1.5, 4, 3), QColor(160, 160, 160));
        sheet(p, QRectF(7.5, 6.5, 7, 8), Qt::white);
    });
}

QIcon print()
{
    return draw([](QPainter& p) {
        sheet(p, QRectF(4.5, 1.5, 7, 5), Qt::white);
        sheet(p, QRectF(1.5, 6.5, 13, 6), QColor(170, 170, 170));
        sheet(p, QRectF(4.5, 10.5, 7, 4), Qt::white);
    });
}

QIcon properties()
{
    return draw([](QPainter& p) {
        sheet(p, QRectF(1.5, 1.5, 13, 13), Qt::white);
        p.setPen(QPen(QColor(40, 90, 170), 1));
        // y runs 4, 8, 12, giving three ruled lines across the sheet.
        for (int y = 4; y <= 12; y += 4)
            p.drawLine(QPointF(4, y), QPointF(12, y));
    });
}

QIcon entity()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(20, 60, 20), 1));
        p.setBrush(QColor(70, 170, 70));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    });
}

QIcon series()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawLine(QPointF(2, 1), QPointF(2, 14));
        p.drawLine(QPointF(2, 14), QPointF(15, 14));
        // y grows downwards, so the path from y 12 to y 3 climbs from lower left to upper right.
        QPainterPath path(QPointF(3, 12));
        path.lineTo(6, 8);
        path.lineTo(9, 10);
        path.lineTo(14, 3);
        p.setPen(QPen(QColor(200, 40, 40), 1.5));
        p.drawPath(path);
    });
}

QIcon application()
{
    // The installed icon when the desktop's theme has it; the drawing matches its motif.
    return QIcon::fromTheme(QStringLiteral("org.brennic.Brennic"), draw([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(1, 1, 6, 6));
        p.setBrush(QColor(40, 120, 200));
        p.drawRect(QRectF(9, 9, 6, 6));
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.drawLine(QPointF(7, 4), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 9));
    }));
}

}
