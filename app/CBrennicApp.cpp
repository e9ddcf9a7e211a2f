#include "CBrennicApp.h"

#include "CBrennicView.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "ExperimentCommands.h"
#include "RootElement.h"
#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

void CBrennicApp::setDefaultSurfaceFormat()
{
    QSurfaceFormat::setDefaultFormat(CBrennicView::surfaceFormat());
}

void CBrennicApp::describeApplication()
{
    QApplication::setApplicationName(QStringLiteral("Brennic"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brennic"));
    QApplication::setApplicationVersion(QString::fromStdString(brennicVersionAndRevision()));
    // Lets the desktop match windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brennic.Brennic"));
}

namespace {

const QCommandLineOption timeGraphOption(QStringLiteral("time-graph"), QStringLiteral("Start in the time graph."));
const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                          QStringLiteral("Save a picture of the window to FILE and quit."),
                                          QStringLiteral("FILE"));

void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Brennic, a simulator of a small economy."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("model"), QStringLiteral("Model file to open, or experiment file to run."), QStringLiteral("[file]"));
    parser.addOption(timeGraphOption);
    parser.addOption(screenshotOption);
}

// The widgets as they are drawn, with the view's frame where it shows: the view draws in
// a window of its own, which the widgets' picture leaves out.
QImage windowPicture(CMainFrame& frame)
{
    QImage picture = frame.grab().toImage();
    CBrennicView& view = *frame.view();
    const QImage shown = view.grabFramebuffer();
    if (!shown.isNull() && view.isVisible()) {
        QPainter painter(&picture);
        painter.drawImage(QRect(view.mapTo(&frame, QPoint(0, 0)), view.size()), shown);
    }
    return picture;
}

}  // namespace

std::optional<int> CBrennicApp::answerWithoutWindow(const QStringList& arguments)
{
    // The window system's own options (-platform and the like) are still on this command
    // line and count as unknown here; run() judges the command line once they are gone.
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help"))) {
        // Without an application object Qt cannot name the program in the usage line.
        QString help = parser.helpText();
        if (!arguments.isEmpty())
            help.replace(QStringLiteral("<executable_name>"), QFileInfo(arguments.constFirst()).fileName());
        std::fprintf(stdout, "%s", qPrintable(help));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::fprintf(stdout, "%s %s\n", qPrintable(QApplication::applicationName()),
                     qPrintable(QApplication::applicationVersion()));
        return 0;
    }
    // Without a display Qt would abort the program; say why and what runs without one.
    if (!displayToShowOn(arguments)) {
        std::fprintf(stderr, "brennic: no display to show the window on (DISPLAY is not set); "
                             "brennic-cli runs a model without one\n");
        return 1;
    }
    return std::nullopt;
}

bool CBrennicApp::displayToShowOn(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
            argument.startsWith(QLatin1String("-platform=")) || argument.startsWith(QLatin1String("--platform=")))
            return true;  // the platform asked for is trusted to know its display
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool wayland = platform.startsWith("wayland");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !wayland) return true;
    if (!wayland && !qgetenv("DISPLAY").isEmpty()) return true;
    return (wayland || platform.isEmpty()) && !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

CBrennicApp::CBrennicApp()
{
    describeApplication();
    document_.onNewDocument();
    frame_ = std::make_unique<CMainFrame>(document_, files_, messages_);
}

CBrennicApp::~CBrennicApp() = default;

int CBrennicApp::run(const QStringList& arguments)
{
    if (std::optional<int> answered = answerWithoutWindow(arguments))
        return *answered;
    QCommandLineParser parser;
    describeCommandLine(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "brennic: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "brennic: give at most one model file\n");
        return 2;
    }

    messages_.setUnattended(parser.isSet(screenshotOption));
    frame_->show();
    if (parser.isSet(timeGraphOption))
        frame_->action(CommandId::ViewTimeGraph)->trigger();
    if (!parser.positionalArguments().isEmpty()) {
        const QString file = parser.positionalArguments().constFirst();
        // The desktop hands experiment files to the program too: those are run.
        const bool experiment = rootElementOf(file) == QLatin1String("Experiment");
        auto open = [this, file, experiment] {
            return experiment ? frame_->experiments().runExperimentFile(file) : frame_->openFile(file);
        };
        if (parser.isSet(screenshotOption) && !open())
            return 1;
        if (!parser.isSet(screenshotOption))
            QTimer::singleShot(0, frame_.get(), open);
    }
    if (parser.isSet(screenshotOption))
        scheduleScreenshot(parser.value(screenshotOption));
    return QApplication::exec();
}

void CBrennicApp::scheduleScreenshot(const QString& path)
{
    // After the first frame has been drawn, with a little time for the window to settle.
    QObject::connect(
        frame_->view(), &CBrennicView::frameSwapped, frame_.get(),
        [this, path] {
            QTimer::singleShot(300, frame_.get(), [this, path] {
                QImage picture = windowPicture(*frame_);
                picture.setText(QStringLiteral("Software"), QString::fromStdString(brennicVersionText()));
                const bool saved = picture.save(path);
                if (!saved)
                    std::fprintf(stderr, "brennic: could not write %s\n", qPrintable(path));
                QApplication::exit(saved ? 0 : 1);
            });
        },
        Qt::SingleShotConnection);
    frame_->view()->update();
}
