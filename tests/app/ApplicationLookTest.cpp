/*
 * Checks how the main frame picks, applies, marks and stores the application look kept under
 * AppSettings::LookKey. Each test starts from cleared settings, may write a look first with
 * storeLook or a raw QSettings write, then builds a Shell. It then reads back the frame's look,
 * the stored value, the checked look actions and the application's style and palette. Stored looks
 * with no action in the 205–219 range are still applied and written back, but leave every look
 * action unchecked.
 */
#include "AppSettings.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QTest>

namespace {

int storedLook()
{
    // QVariant::toInt yields 0 when the key is absent or the value is not numeric, so a missing
    // look reads as 0 here.
    return AppSettings::open().value(AppSettings::LookKey).toInt();
}

void storeLook(int look)
{
    // Writes through a fresh QSettings so that the next Shell built in the test starts with this
    // look.
    QSettings settings = AppSettings::open();
    settings.setValue(AppSettings::LookKey, look);
    // Flushes the value to storage before any Shell is constructed.
    settings.sync();
}

QList<int> markedLooks(const CMainFrame& frame)
{
    QList<int> marked;
    // Scans look ids 205 through 219 inclusive; an id with no action, such as 212 or 219 below, is
    // skipped rather than counted.
    for (int id = 205; id <= 219; ++id) {
        if (const QAction* action = frame.action(id); action && action->isChecked())
            marked.append(id);
    }
    return marked;
}

}

class ApplicationLookTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void firstStartUsesVisualStudio2008AndWritesItBack()
    {
        // Relies on init() having cleared the settings, so this really is a first start.
        QVERIFY(!AppSettings::open().contains(AppSettings::LookKey));
        Shell shell;
        QCOMPARE(shell.frame->look(), 210);
        QCOMPARE(storedLook(), 210);
        QCOMPARE(markedLooks(*shell.frame), QList<int>{210});
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }

    void choosingBlackStyleMarksOnlyThatEntryAndDarkensThePalette()
    {
        Shell shell;
        shell.trigger(216);
        QCOMPARE(markedLooks(*shell.frame), QList<int>{216});
        QCOMPARE(storedLook(), 216);
        // A dark palette is recognised by lightness alone: window background under 100 and text
        // over 150 on Qt's 0–255 scale.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 150);
    }

    void classicLooksUseTheWindowsStyle()
    {
        Shell shell;
        shell.trigger(205);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
        QCOMPARE(markedLooks(*shell.frame), QList<int>{205});
        // Switching back from 205 to 217 must restore fusion, so the style follows every change
        // and not just the first.
        shell.trigger(217);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }

    void lookOutsideTheTableKeepsThePaletteMarksNothingAndIsWrittenBackUnchanged()
    {
        Shell before;
        // Applies look 218 first so there is a known palette that look 212 must leave untouched.
        before.trigger(218);
        const QColor aqua = QApplication::palette().color(QPalette::Window);
        storeLook(212);

        Shell shell;
        QCOMPARE(shell.frame->look(), 212);
        QCOMPARE(storedLook(), 212);
        QVERIFY(markedLooks(*shell.frame).isEmpty());
        // The palette carried over from 218 survives a look that has no table entry.
        QCOMPARE(QApplication::palette().color(QPalette::Window), aqua);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }

    void windows7HasNoEntryButIsAppliedFromTheSettings()
    {
        storeLook(219);
        Shell shell;
        QCOMPARE(shell.frame->look(), 219);
        QVERIFY(markedLooks(*shell.frame).isEmpty());
        QCOMPARE(storedLook(), 219);
    }

    void unreadableStoredLookFallsBackToTheDefault()
    {
        QSettings settings = AppSettings::open();
        // A non-numeric value reads as 0, which the frame replaces with the default 210 and stores
        // back.
        settings.setValue(AppSettings::LookKey, QStringLiteral("purple"));
        settings.sync();
        Shell shell;
        QCOMPARE(shell.frame->look(), 210);
        QCOMPARE(storedLook(), 210);
    }
};

BRENNIC_TEST_SUITE(ApplicationLookTest)

#include "ApplicationLookTest.moc"
