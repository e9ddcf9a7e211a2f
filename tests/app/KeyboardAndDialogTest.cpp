/*
 * Checks keyboard access to the context menus and how the real file dialog behaves when a name
 * under /proc is typed into it. menuOpenedBy hides a menu, sends one key, and reports which entry
 * is active if the menu opened, closing it again so each call starts from a hidden menu. The first
 * slot uses the test Shell. The second builds its own document, QtFileChooser and frame so the
 * genuine QFileDialog appears, and a timer finds it among the top-level widgets and types into it.
 */
#include "CBrennicView.h"
#include "CFileView.h"
#include "CViewTree.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Sends the key to the widget, expects the menu to open and gives back its active entry.
QAction* menuOpenedBy(QWidget* widget, QMenu* menu, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Hiding first means a menu left open by an earlier press cannot pass as opened by this one.
    menu->hide();
    QTest::keyClick(widget, key, modifiers);
    // nullptr when the key opened nothing, which the check for F10 alone expects.
    if (!menu->isVisible())
        return nullptr;
    QAction* active = menu->activeAction();
    menu->hide();
    return active;
}

}

class KeyboardAndDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void menuKeyAndShiftF10OpenTheContextMenusWithTheFirstEntryActive()
    {
        Shell shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        shell.openThroughDialog(example("worked.xml"));
        CViewTree* tree = shell.frame->fileView()->tree();
        tree->setCurrentItem(shell.topLevelItem("P1"));
        QMenu* explorerMenu = shell.frame->fileView()->explorerMenu();
        QMenu* editMenu = shell.frame->view()->editMenu();
        QVERIFY(editMenu);
        // Menu and Shift+F10 must each open the explorer menu with its first action active, keep
        // P1 current, and open the view's edit menu.
        for (auto [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                      std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            QCOMPARE(menuOpenedBy(tree, explorerMenu, key, modifiers), explorerMenu->actions().constFirst());
            QCOMPARE(tree->currentItem(), shell.topLevelItem("P1"));
            editMenu->hide();
            QTest::keyClick(shell.frame->view(), key, modifiers);
            QVERIFY(editMenu->isVisible());
            editMenu->hide();
        }
        // F10 alone is not a menu request.
        QCOMPARE(menuOpenedBy(tree, explorerMenu, Qt::Key_F10, {}), nullptr);
    }

    void fileDialogGivenAPathUnderProcReturnsAndTheFailureIsReported()
    {
        // The real dialog, typed into as a user would: it must not read what it lists.
        CBrennicDoc document;
        QtFileChooser files;
        RecordedMessages messages;
        document.onNewDocument();
        CMainFrame frame(document, files, messages);
        frame.show();
        bool typed = false;
        QTimer poll;
        poll.setInterval(20);
        // trigger below blocks in the dialog's own event loop; this timer runs meanwhile and stops
        // itself on finding a visible QFileDialog, so the typing happens once.
        connect(&poll, &QTimer::timeout, this, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible())
                    dialog = found;
            }
            if (!dialog)
                return;
            poll.stop();
            QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Without the name field the dialog is rejected so nothing hangs; typed stays false
            // and the slot fails.
            if (!name)
                return dialog->reject();
            QTest::keyClicks(name, QStringLiteral("/proc/kmsg"));
            // Gives the completer time to list /proc while the text is typed.
            QTest::qWait(200);
            typed = true;
            // The completer has selected what matched along the way; a name that does
            // not exist yet is saved without the question to replace it.
            dialog->selectFile(QStringLiteral("/proc/brennic-export.csv"));
            // accept is called through the meta-object system, as a slot.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start();
        // 32774 is the Export CSV entry in the menu layout; its save dialog is the one the timer
        // answers.
        frame.action(32774)->trigger();
        QVERIFY(typed);
        // Saving under /proc must end in exactly one message that names the path.
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].text.contains(QStringLiteral("/proc/")), qPrintable(messages.shown[0].text));
    }
};

BRENNIC_TEST_SUITE(KeyboardAndDialogTest)

#include "KeyboardAndDialogTest.moc"
