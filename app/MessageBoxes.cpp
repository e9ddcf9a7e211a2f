#include "MessageBoxes.h"

#include <QMessageBox>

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
