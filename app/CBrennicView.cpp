#include "CBrennicView.h"

#include "CBrennicDoc.h"
#include "DiagramPick.h"
#include "KeyboardMenus.h"
#include "ChartLines.h"
#include "NumberFormat.h"
#include "TimeGraph.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdio>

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

// Draws through the view and passes its input on: it takes none, so that the pointer and
// the keyboard focus stay with the widgets.
class CBrennicView::Surface : public QOpenGLWindow {
public:
    explicit Surface(CBrennicView& view) : view_(view)
    {
        setFormat(surfaceFormat());
        setFlag(Qt::WindowTransparentForInput);
        connect(this, &QOpenGLWindow::frameSwapped, &view, &CBrennicView::frameSwapped);
    }

    bool framePosted = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            framePosted = false;
        return QOpenGLWindow::event(event);
    }
    void initializeGL() override { view_.initializeGL(); }
    void paintGL() override { view_.paintGL(); }

private:
    CBrennicView& view_;
};

CBrennicView::CBrennicView(CBrennicDoc& document, QWidget* parent)
    : QWidget(parent), document_(document), surface_(new Surface(*this)), binding_(*surface_), logic_(&keys_)
{
    setObjectName(QStringLiteral("BrennicView"));
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setAttribute(Qt::WA_TransparentForMouseEvents);
    container_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(64, 64);
    frameLog_ = !qEnvironmentVariableIsEmpty("BRENNIC_FRAME_LOG");
    if (frameLog_)
        connect(this, &CBrennicView::frameSwapped, this, &CBrennicView::logFrame);
}

CBrennicView::~CBrennicView()
{
    releaseGl();
    // The surface goes while this view, which it draws and releases through, still exists.
    if (QOpenGLContext* gl = context())
        disconnect(gl, nullptr, this, nullptr);
    delete container_;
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

void CBrennicView::update()
{
    surface_->update();
    // The window's own request waits for a timer; the frame is drawn at the next pass of the
    // event loop instead, as a widget's would be. Requests until then make one frame.
    if (surface_->isExposed() && !surface_->framePosted) {
        surface_->framePosted = true;
        QCoreApplication::postEvent(surface_, new QEvent(QEvent::UpdateRequest));
    }
}

QOpenGLContext* CBrennicView::context() const
{
    return surface_->context();
}

// What the surface draws: its size in pixels, which the layout keeps the widget's.
int CBrennicView::pixelWidth() const
{
    return static_cast<int>(surface_->width() * surface_->devicePixelRatio());
}

int CBrennicView::pixelHeight() const
{
    return static_cast<int>(surface_->height() * surface_->devicePixelRatio());
}

// The font lists live in the context, so they go while it still exists.
void CBrennicView::releaseGl()
{
    if (!context())
        return;
    surface_->makeCurrent();
    logic_.renderer.release();
    surface_->doneCurrent();
}

void CBrennicView::initializeGL()
{
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CBrennicView::releaseGl, Qt::UniqueConnection);
    logic_.initialise(binding_, pixelWidth(), pixelHeight());
}

bool CBrennicView::drawFrame()
{
    const int w = std::max(pixelWidth(), 1);
    const int h = std::max(pixelHeight(), 1);
    logic_.pixelRatio = surface_->devicePixelRatio();
    if (!logic_.draw(&document_, w, h, w, h))
        return false;
    makeOpaque();
    return true;
}

void CBrennicView::paintGL()
{
    if (frameLog_)
        paintStarted_.start();
    drawFrame();
    if (frameLog_) {
        // Finished, so the time is the drawing's and not only its queueing.
        context()->functions()->glFinish();
        drawMs_ = paintStarted_.nsecsElapsed() / 1e6;
    }
}

QImage CBrennicView::grabFramebuffer()
{
    if (!surface_->isValid())
        return {};
    surface_->makeCurrent();
    // Drawn again and read before any swap, after which the back buffer's content is
    // undefined; what is on screen stays as it is.
    QImage picture;
    if (drawFrame()) {
        picture = QImage(std::max(pixelWidth(), 1), std::max(pixelHeight(), 1), QImage::Format_RGBA8888);
        QOpenGLFunctions* gl = context()->functions();
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, picture.width(), picture.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        // GL's rows run from the bottom up.
        picture = picture.mirrored().convertToFormat(QImage::Format_RGB32);
    }
    surface_->doneCurrent();
    return picture;
}

void CBrennicView::logFrame()
{
    if (!paintStarted_.isValid())
        return;
    const double wholeMs = paintStarted_.nsecsElapsed() / 1e6;
    fprintf(stderr, "frame %lld %s %dx%d: drawn in %.2f ms, on screen after %.2f ms\n", ++frames_,
            showsTimeGraph() ? "timegraph" : "diagram", pixelWidth(), pixelHeight(), drawMs_, wholeMs);
    paintStarted_.invalidate();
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
    clickPending_ = event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton;
    pressedAt_ = event->position();
    logic_.onButton();
    QWidget::mousePressEvent(event);
    update();
}

void CBrennicView::mouseReleaseEvent(QMouseEvent* event)
{
    if (clickPending_ && event->button() == Qt::LeftButton)
        pickAt(event->position());
    clickPending_ = false;
    logic_.onButton();
    QWidget::mouseReleaseEvent(event);
    update();
}

void CBrennicView::mouseDoubleClickEvent(QMouseEvent* event)
{
    logic_.onButton();
    QWidget::mouseDoubleClickEvent(event);
    update();
}

void CBrennicView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = (event->position() * devicePixelRatioF()).toPoint();
    const Qt::MouseButtons buttons = event->buttons();
    if ((event->position() - pressedAt_).manhattanLength() > QApplication::startDragDistance())
        clickPending_ = false;
    logic_.mouseMove(at.x(), at.y(), buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton),
                     buttons.testFlag(Qt::MiddleButton));
    if (showsTimeGraph())
        emit pointerReading(readingAt(event->position()));
    QWidget::mouseMoveEvent(event);
    update();
}

void CBrennicView::pickAt(const QPointF& at)
{
    if (showsTimeGraph())
        return;
    // Window pixels as the last frame drew them, counted up from the bottom row.
    const double ratio = devicePixelRatioF();
    const TalvorEntity* entity =
        entityAtPixel(logic_.viewport, document_, at.x() * ratio, std::max(pixelHeight(), 1) - at.y() * ratio);
    if (!entity)
        return;
    emit entityClicked(entity->Kind == EntityKind::Government ? EntityName{{}, entity->Name}
                                                              : EntityName{entity->GovName, entity->Name});
}

void CBrennicView::fitTimeGraph()
{
    ::fitTimeGraph(logic_, document_.DataYears, std::max(pixelWidth(), 1), std::max(pixelHeight(), 1));
    update();
}

QString CBrennicView::readingAt(const QPointF& at) const
{
    const double ratio = devicePixelRatioF();
    const int h = std::max(pixelHeight(), 1);
    TimeGraphPoint point;
    // Within about a line's height of the pointer.
    if (!nearestTimeGraphPoint(logic_, document_, std::max(pixelWidth(), 1), h, at.x() * ratio, h - at.y() * ratio,
                               12 * ratio, point))
        return {};
    return QString::fromStdString(chartEntityAddress(*point.entity) + " " + point.series->Name + ", year " +
                                  formatGeneral6(point.year) + ": " + formatAmount(point.amount));
}

void CBrennicView::wheelEvent(QWheelEvent* event)
{
    if (logic_.wheel(event->angleDelta().y()))
        update();
    QWidget::wheelEvent(event);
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
        QWidget::keyPressEvent(event);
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
