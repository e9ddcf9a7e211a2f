#pragma once

#include <QDialog>
#include <QSize>

class QRadioButton;
class QSpinBox;

// Asks what "Export Picture..." writes: the view as it is on screen, at its size or
// another, or the chart.
class ExportPictureDialog : public QDialog {
    Q_OBJECT
public:
    ExportPictureDialog(QSize viewSize, bool chartFirst, QWidget* parent = nullptr);

    bool chart() const;
    QSize size() const;

private:
    QRadioButton* view_ = nullptr;
    QRadioButton* chart_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
};
