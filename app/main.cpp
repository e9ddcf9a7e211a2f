#include "CBrennicApp.h"
#include "HugePageHeap.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    restartWithHugePageHeap(argv);
    CBrennicApp::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    CBrennicApp brennic;
    return brennic.run(QApplication::arguments());
}
