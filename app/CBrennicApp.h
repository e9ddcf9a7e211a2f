#pragma once

#include "CBrennicDoc.h"
#include "FileChooser.h"
#include "MessageBoxes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CMainFrame;

// The application: one document, one main frame with its view, and the command line.
class CBrennicApp {
public:
    // Call before the QApplication is made, so every GL widget shares the view's format.
    static void setDefaultSurfaceFormat();

    // Names the application and its version; call before anything asks for them.
    static void describeApplication();

    // Answers --help and --version before any window system starts, so both work without
    // a display, and refuses to start without a display to show the window on. Returns the
    // exit status when it answered; otherwise nothing, and run() carries the command line out.
    static std::optional<int> answerWithoutWindow(const QStringList& arguments);
    // Whether the window system Qt will start has a display: a -platform option, a platform
    // of its own that needs none, or DISPLAY or WAYLAND_DISPLAY set for X11 or Wayland.
    static bool displayToShowOn(const QStringList& arguments);

    CBrennicApp();
    ~CBrennicApp();

    // Shows the frame and carries out the command line: a model file to open, and
    // optionally "--time-graph" and "--screenshot FILE" (grab the window after the first
    // frame, save it and quit). Returns the exit status of the event loop.
    int run(const QStringList& arguments);

    CMainFrame& frame() const { return *frame_; }

private:
    void scheduleScreenshot(const QString& path);

    CBrennicDoc document_;
    QtFileChooser files_;
    QtMessageBoxes messages_;
    std::unique_ptr<CMainFrame> frame_;
};
