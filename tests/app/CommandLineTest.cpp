/*
 * Runs the built application as a child process with command-line arguments and checks its exit
 * code, standard error and the screenshots it writes. It also calls rootElementOf directly on
 * small files it writes. runBrennic gives each child a private temporary config directory, waits
 * for it and packs the outcome into a Run. gridPixels compares the two screenshots to tell the
 * time graph from the diagram.
 */
#include "RootElement.h"
#include "ShellFixture.h"
#include "TestSuites.h"
#include "Version.h"

#include <QImage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one child run; exitCode stays -1 when the child crashed or timed out.
struct Run {
    int exitCode = -1;
    QString errors;
};

Run runBrennic(const QStringList& arguments)
{
    // The child keeps its settings beside the test's, never in the user's store.
    QTemporaryDir config;
    // Copies the whole environment so that only XDG_CONFIG_HOME differs from the test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess brennic;
    brennic.setProcessEnvironment(environment);
    brennic.start(QStringLiteral(BRENNIC_APP), arguments);
    Run run;
    // Waits at most 60000 ms (one minute); on timeout the child is killed and reaped, and the run
    // reports "did not finish" with exit code -1.
    if (!brennic.waitForFinished(60000)) {
        brennic.kill();
        brennic.waitForFinished();
        run.errors = QStringLiteral("did not finish");
        return run;
    }
    // A crash is mapped to -1 so it can never be mistaken for a successful exit code of 0.
    run.exitCode = brennic.exitStatus() == QProcess::NormalExit ? brennic.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(brennic.readAllStandardError());
    return run;
}

// Pixels in the colour of the time graph's grid lines.
int gridPixels(const QImage& picture)
{
    // Counts pixels near pure dark red: red within 5 of 128, green and blue under 6. For example
    // (130, 2, 0) counts but (120, 0, 0) does not.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - 128) < 6 && pixel.green() < 6 && pixel.blue() < 6)
                ++count;
        }
    }
    return count;
}

}

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void modelNamedOnTheCommandLineIsOpenedAndShown()
    {
        QTemporaryDir dir;
        const QString diagram = dir.filePath(QStringLiteral("diagram.png"));
        const QString graph = dir.filePath(QStringLiteral("graph.png"));
        // Renders the same model twice, once as the diagram and once with --time-graph, so the
        // grid pixel counts can be compared.
        const Run first = runBrennic({example("worked.xml"), QStringLiteral("--screenshot"), diagram});
        QCOMPARE(first.exitCode, 0);
        const Run second =
            runBrennic({example("worked.xml"), QStringLiteral("--time-graph"), QStringLiteral("--screenshot"), graph});
        QCOMPARE(second.exitCode, 0);

        const QImage diagramPicture(diagram);
        const QImage graphPicture(graph);
        QVERIFY(!diagramPicture.isNull());
        QVERIFY(!graphPicture.isNull());
        // The time graph draws grid lines in this colour, so its picture must hold more such
        // pixels than the diagram's.
        QVERIFY(gridPixels(graphPicture) > gridPixels(diagramPicture));
        // Pictures name the version that drew them, as brennic-cli's do.
        QCOMPARE(diagramPicture.text(QStringLiteral("Software")), QString::fromStdString(brennicVersionText()));
    }

    void modelThatCannotBeOpenedEndsWithItsReason()
    {
        QTemporaryDir dir;
        const Run run = runBrennic({testData("unfinished.xml"), QStringLiteral("--screenshot"), dir.filePath("x.png")});
        // A model that cannot be opened ends with exit code 1, and its file name appears on
        // standard error.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("unfinished.xml")), qPrintable(run.errors));
    }

    void experimentFileOnTheCommandLineIsRunAndItsFaultsEndTheProgram()
    {
        // As a file manager hands it over: the experiment runs and its runs are charted.
        QTemporaryDir dir;
        // An experiment file is run just like a model and must still produce a readable
        // screenshot.
        const Run run = runBrennic({example("archipelago-study.xml"), QStringLiteral("--screenshot"), dir.filePath("x.png")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QImage(dir.filePath("x.png")).isNull());

        const QString bad = dir.filePath("bad.xml");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The Experiment element is on the third line, so its fault must be reported in path:3:
        // form.
        file.write("<?xml version=\"1.0\"?>\n<!-- not -- a model -->\n<Experiment Model=\"missing.xml\"/>\n");
        file.close();
        const Run faulty = runBrennic({bad, QStringLiteral("--screenshot"), dir.filePath("y.png")});
        // A fault inside the experiment ends the program with exit code 1.
        QCOMPARE(faulty.exitCode, 1);
        QVERIFY2(faulty.errors.contains(bad + QStringLiteral(":3:")), qPrintable(faulty.errors));
    }

    void rootElementIsFoundAfterDeclarationsAndCommentsWithoutWaitingOnDevices()
    {
        QTemporaryDir dir;
        // Each case pairs file bytes with the expected root element. A UTF-8 byte order mark, an
        // XML declaration, CRLF line ends, a DOCTYPE and a comment are all skipped; only the first
        // element counts. Leading plain text, an unclosed comment or an empty file give an empty
        // name.
        const std::pair<QByteArray, QString> cases[] = {
            {"<Settings DataYears=\"1\"/>", "Settings"},
            {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE x>\n<!-- a -- b -->\n<Experiment>", "Experiment"},
            {"<Entity Name=\"a\"/><Entity/>", "Entity"},
            {"plain text <Settings/>", ""},
            {"<!-- never closed <Settings/>", ""},
            {"", ""},
        };
        int k = 0;
        for (const auto& [bytes, root] : cases) {
            // Each case goes into its own file, named by its index.
            const QString path = dir.filePath(QString::number(k++));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            QCOMPARE(rootElementOf(path), root);
        }
        // A proc file and a directory must both yield an empty name and must return rather than
        // block.
        QCOMPARE(rootElementOf(QStringLiteral("/proc/self/status")), QString());
        QCOMPARE(rootElementOf(dir.path()), QString());
    }

    void unknownOptionIsRefused()
    {
        const Run run = runBrennic({QStringLiteral("--no-such-option")});
        // An unknown option is refused with exit code 2, and the offending option name appears in
        // the error text.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.errors.contains(QStringLiteral("no-such-option")));
    }
};

BRENNIC_TEST_SUITE(CommandLineTest)

#include "CommandLineTest.moc"
