#include "CBrennicApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    CBrennicApp::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    CBrennicApp brennic;
    return brennic.run(QApplication::arguments());
}
