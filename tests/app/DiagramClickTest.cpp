#include "CBrennicView.h"
#include "CFileView.h"
#include "CViewTree.h"
#include "ModelEditor.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

// Where a world point of the plane z = 0 shows in the view as it starts: the camera 100
// units back along z, 45 degrees of vertical field of view, zoom 1.
QPoint widgetPoint(const CBrennicView& view, double x, double y)
{
    const double unit = view.height() * 0.5 / (100.0 * std::tan(22.5 * 3.14159265358979323846 / 180.0));
    return QPoint(int(std::lround(view.width() / 2.0 + x * unit)), int(std::lround(view.height() / 2.0 - y * unit)));
}

QString currentLabel(const Shell& shell)
{
    const QTreeWidgetItem* item = shell.frame->fileView()->tree()->currentItem();
    return item ? item->text(0) : QString();
}

}

class DiagramClickTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void clickingASquareSelectsItsEntityAndEmptySpaceOrADragChangesNothing()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));  // G1 at x 0, P1 at 3, C1 at 6
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        CBrennicView* view = shell.frame->view();
        QTRY_VERIFY(view->logic().windowWidth > 0);
        ModelEditor* editor = shell.frame->modelEditor();

        QTest::mouseClick(view, Qt::LeftButton, {}, widgetPoint(*view, 3, 0));
        QCOMPARE(currentLabel(shell), QStringLiteral("P1"));
        QVERIFY(editor->isVisible());
        QVERIFY(editor->field(QStringLiteral("G1/P1.TaxRate")));

        // Inside C1's square, off its centre.
        QTest::mouseClick(view, Qt::LeftButton, {}, widgetPoint(*view, 6.7, -0.7));
        QCOMPARE(currentLabel(shell), QStringLiteral("C1"));
        QVERIFY(editor->field(QStringLiteral("G1/C1.Count")));

        // Empty space, and a drag that starts on a square and ends on another, select nothing.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(currentLabel(shell), QStringLiteral("C1"));
        QTest::mouseClick(view, Qt::LeftButton, {}, widgetPoint(*view, 0, 8));
        QCOMPARE(currentLabel(shell), QStringLiteral("C1"));
        QTest::mousePress(view, Qt::LeftButton, {}, widgetPoint(*view, 0, 0));
        QMouseEvent move(QEvent::MouseMove, widgetPoint(*view, 3, 0), view->mapToGlobal(widgetPoint(*view, 3, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, widgetPoint(*view, 3, 0));
        QCOMPARE(currentLabel(shell), QStringLiteral("C1"));
        QVERIFY(editor->field(QStringLiteral("G1/C1.Count")));

        // In the time graph a click picks nothing.
        shell.trigger(32772);
        QTest::mouseClick(view, Qt::LeftButton, {}, widgetPoint(*view, 0, 0));
        QCOMPARE(currentLabel(shell), QStringLiteral("C1"));
    }
};

BRENNIC_TEST_SUITE(DiagramClickTest)
#include "DiagramClickTest.moc"
