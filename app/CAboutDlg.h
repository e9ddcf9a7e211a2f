#pragma once

#include <QDialog>

// The modal "About Brennic" box with its OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
