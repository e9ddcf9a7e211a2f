#pragma once

#include "BrennicViewLogic.h"
#include "QtContextBinding.h"
#include "QtKeyState.h"

#include <QOpenGLWidget>

class CBrennicDoc;
class QMenu;

// The document's one view: an OpenGL window showing the relationship diagram or the
// time graph. Paint, mouse and wheel go to the view logic; every mouse message it handles
// repaints.
class CBrennicView : public QOpenGLWidget {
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

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int pixelWidth() const;
    int pixelHeight() const;
    void releaseGl();
    void makeOpaque();
    void showKeyboardMenu();

    CBrennicDoc& document_;
    QtKeyState keys_;
    QtContextBinding binding_;
    BrennicViewLogic logic_;
    QMenu* editMenu_ = nullptr;
};
