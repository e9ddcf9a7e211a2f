#include "CBrennicView.h"

#include "CBrennicDoc.h"
#include "KeyboardMenus.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWheelEvent>

QSurfaceFormat CBrennicView::surfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(16);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

CBrennicView::CBrennicView(CBrennicDoc& document, QWidget* parent)
    : QOpenGLWidget(parent), document_(document), binding_(*this), logic_(&keys_)
{
    setObjectName(QStringLiteral("BrennicView"));
    setFormat(surfaceFormat());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(64, 64);
}

CBrennicView::~CBrennicView()
{
    releaseGl();
}

bool CBrennicView::showsTimeGraph() const
{
    return logic_.timeGraphChecked();
}

void CBrennicView::showEntityRelationship()
{
    logic_.onViewEntityRelationship();
}

void CBrennicView::showTimeGraph()
{
    logic_.onViewTimeGraph();
}

int CBrennicView::pixelWidth() const
{
    return static_cast<int>(width() * devicePixelRatioF());
}

int CBrennicView::pixelHeight() const
{
    return static_cast<int>(height() * devicePixelRatioF());
}

// The font lists live in the context, so they go while it still exists.
void CBrennicView::releaseGl()
{
    if (!context())
        return;
    makeCurrent();
    logic_.renderer.release();
    doneCurrent();
}

void CBrennicView::initializeGL()
{
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CBrennicView::releaseGl, Qt::UniqueConnection);
    logic_.initialise(binding_, pixelWidth(), pixelHeight());
}

void CBrennicView::paintGL()
{
    const int w = std::max(pixelWidth(), 1);
    const int h = std::max(pixelHeight(), 1);
    if (logic_.draw(&document_, w, h, w, h))
        makeOpaque();
}

// The renderer clears with alpha 0, and the window would blend the frame over the
// widget's background; the view is meant to be opaque whatever the frame's alpha.
void CBrennicView::makeOpaque()
{
    QOpenGLFunctions* gl = context()->functions();
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void CBrennicView::mousePressEvent(QMouseEvent* event)
{
    logic_.onButton();
    QOpenGLWidget::mousePressEvent(event);
    update();
}

void CBrennicView::mouseReleaseEvent(QMouseEvent* event)
{
    logic_.onButton();
    QOpenGLWidget::mouseReleaseEvent(event);
    update();
}

void CBrennicView::mouseDoubleClickEvent(QMouseEvent* event)
{
    logic_.onButton();
    QOpenGLWidget::mouseDoubleClickEvent(event);
    update();
}

void CBrennicView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = (event->position() * devicePixelRatioF()).toPoint();
    const Qt::MouseButtons buttons = event->buttons();
    logic_.mouseMove(at.x(), at.y(), buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton),
                     buttons.testFlag(Qt::MiddleButton));
    QOpenGLWidget::mouseMoveEvent(event);
    update();
}

void CBrennicView::wheelEvent(QWheelEvent* event)
{
    if (logic_.wheel(event->angleDelta().y()))
        update();
    QOpenGLWidget::wheelEvent(event);
}

void CBrennicView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click drives the view; only the keyboard asks for the popup.
    if (event->reason() == QContextMenuEvent::Keyboard)
        showKeyboardMenu();
    event->accept();
}

void CBrennicView::keyPressEvent(QKeyEvent* event)
{
    if (!KeyboardMenus::asksForMenu(event)) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    showKeyboardMenu();
    event->accept();
}

void CBrennicView::showKeyboardMenu()
{
    // The pointer may be anywhere; the view's centre is where a keyboard user looks.
    if (editMenu_)
        KeyboardMenus::popup(*editMenu_, mapToGlobal(rect().center()));
}
