// Repaints of the desktop window beside the same frames drawn headless, over generated
// models: the diagram while orbiting and the time graph with every "Balance" shown. Run
// under a virtual X server: xvfb-run -a build/bench/brennic_window_bench
#include "CBrennicApp.h"
#include "CBrennicDoc.h"
#include "CBrennicView.h"
#include "CMainFrame.h"
#include "FileChooser.h"
#include "FrameRenderer.h"
#include "MessageBoxes.h"
#include "ModelGenerator.h"
#include "TimeGraph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

constexpr int Frames = 24;
constexpr int Width = 1024;
constexpr int Height = 768;

// Mean milliseconds from asking for a repaint to the frame being on screen.
double windowFrames(CBrennicView& view, const std::function<void(int)>& before)
{
    double total = 0;
    for (int f = 0; f <= Frames; ++f) {
        before(f);
        QEventLoop wait;
        QObject::connect(&view, &QOpenGLWidget::frameSwapped, &wait, &QEventLoop::quit);
        QTimer::singleShot(60000, &wait, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        view.update();
        wait.exec();
        if (f > 0) total += clock.nsecsElapsed() / 1e6;   // the first frame sets up
    }
    return total / Frames;
}

double headlessFrames(const CBrennicDoc& doc, const BrennicViewLogic& shown, const std::function<void(BrennicViewLogic&, int)>& before)
{
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    FrameRenderer frames;
    if (frames.open(Width, Height)) return std::nan("");
    copyViewState(shown, frames.view);
    double total = 0;
    for (int f = 0; f <= Frames; ++f) {
        before(frames.view, f);
        QElapsedTimer clock;
        clock.start();
        frames.render(&doc);
        if (f > 0) total += clock.nsecsElapsed() / 1e6;
    }
    return total / Frames;
}

// The left button drags the camera once around over the frames.
void orbitStep(BrennicViewLogic& view, int f)
{
    const int x = static_cast<int>(std::lround(f * 628.3185 / Frames));
    view.mouseMove(x, Height / 2, f > 0, false, false);
}

}  // namespace

int main(int argc, char** argv)
{
    CBrennicApp::setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    for (int entities : {3000, 10000}) {
        const std::string path = dir.filePath(QStringLiteral("model-%1.xml").arg(entities)).toStdString();
        std::ofstream(path) << generateModelXml({entities, 100, 1});
        CBrennicDoc doc;
        doc.onNewDocument();
        if (!doc.open(path).ok) return 1;
        QtFileChooser files;
        QtMessageBoxes messages;
        CMainFrame frame(doc, files, messages);
        frame.show();
        CBrennicView& view = *frame.view();
        // The view itself at the headless size, whatever the panes take.
        frame.resize(frame.size() + QSize(Width, Height) - view.size());
        QApplication::processEvents();

        auto orbit = [&](int f) { orbitStep(view.logic(), f); };
        const double diagram = windowFrames(view, orbit);
        const double diagramHeadless = headlessFrames(doc, view.logic(), orbitStep);
        view.showTimeGraph();
        view.fitTimeGraph();
        const double graph = windowFrames(view, [](int) {});
        const double graphHeadless = headlessFrames(doc, view.logic(), [](BrennicViewLogic&, int) {});
        std::printf("%d entities, %dx%d view: diagram orbit %.1f ms a frame in the window, %.1f ms headless; "
                    "time graph with every Balance %.1f ms in the window, %.1f ms headless\n",
                    entities, view.width(), view.height(), diagram, diagramHeadless, graph, graphHeadless);
        std::fflush(stdout);
    }
    return 0;
}
