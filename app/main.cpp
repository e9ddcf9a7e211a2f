/*
 * Answers that need no window are given before any QApplication exists; otherwise the surface
 * format is set, then the application is built and run.
 */
#include "CBrennicApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    CBrennicApp::describeApplication();
    QStringList arguments;
    for (int k = 0; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    if (std::optional<int> answered = CBrennicApp::answerWithoutWindow(arguments))
        return *answered;
    CBrennicApp::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    CBrennicApp brennic;
    return brennic.run(QApplication::arguments());
}
