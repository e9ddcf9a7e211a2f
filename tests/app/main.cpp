/*
 * Runs every registered Qt Test suite inside one QApplication. Settings and the edits journal are
 * sent into a temporary folder that is deleted at exit. Returns 0 only when every suite passes,
 * and 1 when any fails or the folder cannot be made.
 */
#include "CBrennicApp.h"
#include "EditJournal.h"
#include "TestSuites.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char* argv[])
{
    // Test mode points QStandardPaths at test locations before the application exists.
    QStandardPaths::setTestModeEnabled(true);
    CBrennicApp::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    QTemporaryDir settingsDir;
    if (!settingsDir.isValid())
        return 1;
    // Both formats point at the temporary folder, so whichever one AppSettings::open uses, the
    // user's real settings stay untouched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    EditJournal::setFolder(QDir(settingsDir.path()).filePath(QStringLiteral("unsaved-edits")));

    int failures = 0;
    for (const auto& makeSuite : TestSuites::all()) {
        // Edits a suite's windows left unsaved are not offered to the next suite's.
        QDir(EditJournal::folder()).removeRecursively();
        std::unique_ptr<QObject> suite = makeSuite();
        // qExec returns the suite's count of failed tests, and each suite gets the same arguments.
        failures += QTest::qExec(suite.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
