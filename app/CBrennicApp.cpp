#include "CBrennicApp.h"

#include "CBrennicView.h"
#include "CMainFrame.h"
#include "CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

void CBrennicApp::setDefaultSurfaceFormat()
{
    QSurfaceFormat::setDefaultFormat(CBrennicView::surfaceFormat());
}

CBrennicApp::CBrennicApp()
{
    QApplication::setApplicationName(QStringLiteral("Brennic"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brennic"));
    document_.onNewDocument();
    frame_ = std::make_unique<CMainFrame>(document_, files_, messages_);
}

CBrennicApp::~CBrennicApp() = default;

int CBrennicApp::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brennic, a simulator of a small economy."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("model"), QStringLiteral("Model file to open."), QStringLiteral("[model]"));
    const QCommandLineOption timeGraph(QStringLiteral("time-graph"), QStringLiteral("Start in the time graph."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    parser.addOption(timeGraph);
    parser.addOption(screenshot);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "brennic: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "brennic: give at most one model file\n");
        return 2;
    }

    messages_.setUnattended(parser.isSet(screenshot));
    frame_->show();
    if (parser.isSet(timeGraph))
        frame_->action(CommandId::ViewTimeGraph)->trigger();
    if (!parser.positionalArguments().isEmpty()) {
        const QString model = parser.positionalArguments().constFirst();
        if (parser.isSet(screenshot) && !frame_->openFile(model))
            return 1;
        if (!parser.isSet(screenshot))
            QTimer::singleShot(0, frame_.get(), [this, model] { frame_->openFile(model); });
    }
    if (parser.isSet(screenshot))
        scheduleScreenshot(parser.value(screenshot));
    return QApplication::exec();
}

void CBrennicApp::scheduleScreenshot(const QString& path)
{
    // After the first frame has been drawn, with a little time for the window to settle.
    QObject::connect(
        frame_->view(), &QOpenGLWidget::frameSwapped, frame_.get(),
        [this, path] {
            QTimer::singleShot(300, frame_.get(), [this, path] {
                const bool saved = frame_->grab().save(path);
                if (!saved)
                    std::fprintf(stderr, "brennic: could not write %s\n", qPrintable(path));
                QApplication::exit(saved ? 0 : 1);
            });
        },
        Qt::SingleShotConnection);
    frame_->view()->update();
}
