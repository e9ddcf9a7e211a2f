/*
 * Shows modal message boxes and questions, or prints them to standard error when unattended, so
 * nothing waits for a click.
 */
#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

void print(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

}

void QtMessageBoxes::inform(QWidget* parent, const QString& caption, const QString& text)
{
    if (unattended_)
        print(caption, text);
    else
        QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

void QtMessageBoxes::warn(QWidget* parent, const QString& caption, const QString& text)
{
    if (unattended_)
        print(caption, text);
    else
        QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

int QtMessageBoxes::ask(QWidget* parent, const Question& question)
{
    if (unattended_) {
        print(question.caption, question.text);
        // Without a user, the escape answer stands in as the choice.
        return question.escapeChoice;
    }
    QMessageBox box(QMessageBox::Warning, question.caption, question.text, QMessageBox::NoButton, parent);
    QList<QPushButton*> buttons;
    for (const QString& choice : question.choices)
        buttons.append(box.addButton(choice, QMessageBox::ActionRole));
    // With no buttons to press, the escape answer is returned.
    if (buttons.isEmpty())
        return question.escapeChoice;
    // An index outside the buttons falls back to the first: QList::value returns its second
    // argument then.
    box.setDefaultButton(buttons.value(question.defaultChoice, buttons.constFirst()));
    box.setEscapeButton(buttons.value(question.escapeChoice, buttons.constFirst()));
    box.exec();
    const qsizetype chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    // A click on no listed button gives -1 from indexOf, and that becomes escapeChoice.
    return chosen < 0 ? question.escapeChoice : static_cast<int>(chosen);
}
