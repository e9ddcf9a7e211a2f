/*
 * Tests two shell parts without a main frame: how displayText turns bytes into text, and what the
 * LoadProgress dialog shows while a simulation runs.
 */
#include "LoadProgress.h"
#include "ModelText.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QProgressDialog>
#include <QTest>

class ShellPartsTest : public QObject {
    Q_OBJECT
private slots:
    void namesShowAsUtf8AndOtherBytesOneCharacterEach()
    {
        QCOMPARE(displayText("Nordia"), QStringLiteral("Nordia"));
        QCOMPARE(displayText("M\xc3\xbchle"), QString::fromUtf8("M\xc3\xbchle"));
        QCOMPARE(displayText("M\xfchle"), QString::fromLatin1("M\xfchle"));
        // An embedded NUL is kept as a character, so three bytes give three characters.
        QCOMPARE(displayText(std::string("a\0b", 3)).size(), 3);
    }

    void longRunShowsWhichPeriodIsSimulated()
    {
        QWidget window;
        LoadProgress progress(&window, QStringLiteral("Opening"));
        // A zero delay makes the first report show the dialog at once.
        LoadProgress::setShowAfterMs(0);
        progress.periodSimulated(7, 20);
        QVERIFY(progress.dialogShown());
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog);
        // For periodSimulated(7, 20) the label reads "period 7 of 19" and the value is 7.
        QCOMPARE(dialog->labelText(), QStringLiteral("Simulating period 7 of 19"));
        QCOMPARE(dialog->value(), 7);
        // A period past the total is clamped: 25 of 20 shows the dialog's highest value, 19.
        progress.periodSimulated(25, 20);
        QCOMPARE(dialog->value(), 19);
    }
};

BRENNIC_TEST_SUITE(ShellPartsTest)

#include "ShellPartsTest.moc"
