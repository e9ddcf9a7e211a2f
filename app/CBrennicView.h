#pragma once

#include "BrennicViewLogic.h"
#include "QtContextBinding.h"
#include "QtKeyState.h"
#include "RunOverrides.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSurfaceFormat>
#include <QWidget>

class CBrennicDoc;
class QMenu;
class QOpenGLContext;

// The document's one view: an OpenGL window showing the relationship diagram or the
// time graph. Paint, mouse and wheel go to the view logic; every mouse message it handles
// repaints.
//
// The frames are drawn by a native OpenGL window inside this widget, straight into its
// own surface: a frame drawn in a widget is composed with the whole main window into
// another surface first, which on a software renderer costs more than many frames.
// That window takes no input; mouse and keys come to this widget as to any other.
class CBrennicView : public QWidget {
    Q_OBJECT
public:
    // OpenGL 2.1 compatibility, 24-bit colour, 16-bit depth, double buffered.
    static QSurfaceFormat surfaceFormat();

    CBrennicView(CBrennicDoc& document, QWidget* parent = nullptr);
    ~CBrennicView() override;

    bool showsTimeGraph() const;
    void showEntityRelationship();
    void showTimeGraph();

    BrennicViewLogic& logic() { return logic_; }

    // The popup a keyboard context-menu request opens; the view handles none of its commands.
    void setEditMenu(QMenu* menu) { editMenu_ = menu; }
    QMenu* editMenu() const { return editMenu_; }

    // Asks for a frame; requests until it is drawn make one frame.
    void update();
    // The view's frame as it would be drawn now; null before the view was first shown.
    QImage grabFramebuffer();
    // The context the view draws with; none before the view was first shown.
    QOpenGLContext* context() const;

    // Zooms and pans the time graph so that its whole grid fills the view.
    void fitTimeGraph();
    // What the time graph shows nearest to widget position at: entity, series, year and
    // amount in currency; empty when nothing plotted is near.
    QString readingAt(const QPointF& at) const;

signals:
    // A frame is on screen.
    void frameSwapped();
    // The reading under the pointer changed while the time graph is shown.
    void pointerReading(const QString& text);
    // A left click, without dragging, on an entity's square in the diagram.
    void entityClicked(const EntityName& entity);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Surface;

    void initializeGL();
    void paintGL();
    // One frame into the current back buffer; false when nothing could be drawn.
    bool drawFrame();
    int pixelWidth() const;
    int pixelHeight() const;
    void releaseGl();
    void makeOpaque();
    void showKeyboardMenu();
    void logFrame();
    void pickAt(const QPointF& at);

    CBrennicDoc& document_;
    Surface* surface_;
    // Holds the surface and owns it.
    QWidget* container_ = nullptr;
    QtKeyState keys_;
    QtContextBinding binding_;
    BrennicViewLogic logic_;
    QMenu* editMenu_ = nullptr;
    // A left press that may still end as a click rather than an orbit.
    bool clickPending_ = false;
    QPointF pressedAt_;
    // BRENNIC_FRAME_LOG set: every repaint's drawing and whole time go to standard error.
    bool frameLog_ = false;
    QElapsedTimer paintStarted_;
    double drawMs_ = 0;
    long long frames_ = 0;
};
