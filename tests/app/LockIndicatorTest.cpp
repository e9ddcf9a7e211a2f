#include "ShellFixture.h"
#include "TestSuites.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <string_view>

#if BRENNIC_TEST_WITH_X11
#include <X11/XKBlib.h>
#endif

// The lock keys of the virtual X server, switched as a user's key presses would switch
// them; every one off again when done, for the tests after.
class LockIndicatorTest : public QObject {
    Q_OBJECT

#if BRENNIC_TEST_WITH_X11
    static Display* display()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->display() : nullptr;
    }

    // The real modifier a named lock key's virtual modifier is bound to, 0 if none.
    static unsigned lockMask(Display* d, const char* name)
    {
        if (std::string_view(name) == "Caps Lock")
            return LockMask;
        return XkbKeysymToModifiers(d, XStringToKeysym(name == std::string_view("Num Lock") ? "Num_Lock" : "Scroll_Lock"));
    }

    static void setLock(Display* d, unsigned mask, bool on)
    {
        XkbLockModifiers(d, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(d, False);
    }
#endif

    static bool lit(const Shell& shell, const char* name)
    {
        const QLabel* label = shell.frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isEnabled();
    }

private slots:
    void indicatorsFollowTheLockKeysAtTheNextKeyRelease()
    {
#if BRENNIC_TEST_WITH_X11
        Display* d = display();
        if (!d)
            QSKIP("not on an X server");
        Shell shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        const struct {
            const char* lock;
            const char* indicator;
        } keys[] = {{"Caps Lock", "IndicatorCaps"}, {"Num Lock", "IndicatorNum"}, {"Scroll Lock", "IndicatorScrl"}};
        for (const auto& key : keys) {
            const unsigned mask = lockMask(d, key.lock);
            if (mask == 0)
                continue;   // the server's keymap has no such lock
            for (const bool on : {true, false}) {
                setLock(d, mask, on);
                QTest::keyRelease(shell.frame.get(), Qt::Key_Shift);
                QCOMPARE(lit(shell, key.indicator), on);
            }
        }
        // Caps Lock at least is in every keymap: the test must have looked at something.
        QVERIFY(lockMask(d, "Caps Lock") != 0);
#else
        QSKIP("built without X11");
#endif
    }
};

BRENNIC_TEST_SUITE(LockIndicatorTest)
#include "LockIndicatorTest.moc"
