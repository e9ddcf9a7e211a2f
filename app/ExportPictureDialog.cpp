/*
 * Builds the dialog that asks what Export Picture writes: one radio button picks the on-screen
 * view or the chart, and two spin boxes give a size from 16 to LargestSide pixels per side,
 * starting at the view's size; chart() and size() read the choice after exec returns.
 */
#include "ExportPictureDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// As large as the command line draws: enough for any screen, within reasonable memory.
constexpr int LargestSide = 8192;

}

ExportPictureDialog::ExportPictureDialog(QSize viewSize, bool chartFirst, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Export Picture"));
    auto* layout = new QVBoxLayout(this);
    view_ = new QRadioButton(tr("The view as it is on screen (PNG)"), this);
    chart_ = new QRadioButton(tr("The chart (PNG or SVG)"), this);
    (chartFirst ? chart_ : view_)->setChecked(true);
    layout->addWidget(view_);
    layout->addWidget(chart_);
    auto* sizes = new QFormLayout;
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    for (QSpinBox* box : {width_, height_}) {
        box->setRange(16, LargestSide);
        box->setSuffix(tr(" px"));
    }
    // A view smaller than 16 pixels starts at 16, and the spin box clamps a larger one, so a 10000
    // by 50 view starts at 8192 by 50.
    width_->setValue(std::max(16, viewSize.width()));
    height_->setValue(std::max(16, viewSize.height()));
    sizes->addRow(tr("Width:"), width_);
    sizes->addRow(tr("Height:"), height_);
    layout->addLayout(sizes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool ExportPictureDialog::chart() const { return chart_->isChecked(); }

QSize ExportPictureDialog::size() const { return {width_->value(), height_->value()}; }
