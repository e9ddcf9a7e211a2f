// Repaints of the desktop window beside the same frames drawn headless, over generated
// models: the diagram while orbiting and the time graph with every "Balance" shown. Run
// under a virtual X server: xvfb-run -a build/bench/brennic_window_bench
// `brennic_window_bench ENTITIES...` takes other model sizes;
// `--headless [ENTITIES]` times only the headless frames (no window, no X server needed),
// for profiling the drawing itself.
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
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fstream>
#include <functional>
#include <vector>

namespace {

constexpr int Frames = 24;
constexpr int Width = 1024;
constexpr int Height = 768;

// Milliseconds of processor time the process (with the renderer's threads) has used;
// on a shared machine a steadier measure than the clock.
double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figure {
    double wallMs = 0;
    double processorMs = 0;
};

// Mean milliseconds from asking for a repaint to the frame being on screen.
Figure windowFrames(CBrennicView& view, const std::function<void(int)>& before)
{
    Figure total;
    for (int f = 0; f <= Frames; ++f) {
        before(f);
        QEventLoop wait;
        QObject::connect(&view, &CBrennicView::frameSwapped, &wait, &QEventLoop::quit);
        QTimer::singleShot(60000, &wait, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        const double used = processorMs();
        view.update();
        wait.exec();
        if (f > 0) {   // the first frame sets up
            total.wallMs += clock.nsecsElapsed() / 1e6 / Frames;
            total.processorMs += (processorMs() - used) / Frames;
        }
    }
    return total;
}

Figure headlessFrames(const CBrennicDoc& doc, const BrennicViewLogic& shown,
                      const std::function<void(BrennicViewLogic&, int)>& before)
{
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    FrameRenderer frames;
    Figure total;
    if (frames.open(Width, Height)) return {std::nan(""), std::nan("")};
    copyViewState(shown, frames.view);
    for (int f = 0; f <= Frames; ++f) {
        before(frames.view, f);
        QElapsedTimer clock;
        clock.start();
        const double used = processorMs();
        frames.render(&doc);
        if (f > 0) {
            total.wallMs += clock.nsecsElapsed() / 1e6 / Frames;
            total.processorMs += (processorMs() - used) / Frames;
        }
    }
    return total;
}

// The left button drags the camera once around over the frames.
void orbitStep(BrennicViewLogic& view, int f)
{
    const int x = static_cast<int>(std::lround(f * 628.3185 / Frames));
    view.mouseMove(x, Height / 2, f > 0, false, false);
}

void headlessOnly(int entities)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("model.xml")).toStdString();
    std::ofstream(path) << generateModelXml({entities, 100, 1});
    CBrennicDoc doc;
    doc.onNewDocument();
    if (!doc.open(path).ok) return;
    BrennicViewLogic start;
    const Figure diagram = headlessFrames(doc, start, orbitStep);
    start.viewMode = ViewMode::TimeGraph;
    fitTimeGraph(start, doc.DataYears, Width, Height);
    const Figure graph = headlessFrames(doc, start, [](BrennicViewLogic&, int) {});
    std::printf("%d entities, %dx%d, headless: diagram while orbiting %.1f ms (processor %.1f ms), "
                "time graph, every Balance %.1f ms (processor %.1f ms)\n",
                entities, Width, Height, diagram.wallMs, diagram.processorMs, graph.wallMs,
                graph.processorMs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--headless") {
        headlessOnly(argc >= 3 ? std::atoi(argv[2]) : 10000);
        return 0;
    }
    CBrennicApp::setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {3000, 10000};
    QTemporaryDir dir;
    for (int entities : sizes) {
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
        const Figure diagram = windowFrames(view, orbit);
        const Figure diagramHeadless = headlessFrames(doc, view.logic(), orbitStep);
        view.showTimeGraph();
        view.fitTimeGraph();
        const Figure graph = windowFrames(view, [](int) {});
        const Figure graphHeadless = headlessFrames(doc, view.logic(), [](BrennicViewLogic&, int) {});
        auto line = [&](const char* what, const Figure& window, const Figure& headless) {
            std::printf("%d entities, %dx%d, %s: window %.1f ms a frame (processor %.1f ms), "
                        "headless %.1f ms (processor %.1f ms)\n",
                        entities, view.width(), view.height(), what, window.wallMs, window.processorMs,
                        headless.wallMs, headless.processorMs);
        };
        line("diagram while orbiting", diagram, diagramHeadless);
        line("time graph, every Balance", graph, graphHeadless);
        std::fflush(stdout);
    }
    return 0;
}
