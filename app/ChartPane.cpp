#include "ChartPane.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

ChartPane::ChartPane(QWidget* parent) : QDockWidget(tr("Chart"), parent)
{
    setObjectName(QStringLiteral("ChartPane"));
    setAllowedAreas(Qt::AllDockWidgetAreas);

    auto* inside = new QWidget(this);
    auto* layout = new QVBoxLayout(inside);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(tr("Reset Zoom"), inside);
    reset->setObjectName(QStringLiteral("ChartResetZoom"));
    connect(reset, &QPushButton::clicked, this, &ChartPane::resetZoom);
    log_ = new QCheckBox(tr("Logarithmic"), inside);
    log_->setObjectName(QStringLiteral("ChartLogarithmic"));
    connect(log_, &QCheckBox::toggled, this, &ChartPane::setLogarithmic);
    auto* copy = new QPushButton(tr("Copy"), inside);
    copy->setObjectName(QStringLiteral("ChartCopy"));
    connect(copy, &QPushButton::clicked, this, &ChartPane::copyToClipboard);
    auto* exportButton = new QPushButton(tr("Export..."), inside);
    exportButton->setObjectName(QStringLiteral("ChartExport"));
    connect(exportButton, &QPushButton::clicked, this, &ChartPane::exportRequested);
    for (QWidget* w : {static_cast<QWidget*>(reset), static_cast<QWidget*>(log_), static_cast<QWidget*>(copy),
                       static_cast<QWidget*>(exportButton)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    view_ = new QChartView(inside);
    view_->setObjectName(QStringLiteral("ChartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::RectangleRubberBand);
    view_->setMouseTracking(true);
    view_->viewport()->installEventFilter(this);
    view_->setMinimumHeight(190);
    layout->addWidget(view_, 1);

    readout_ = new QLabel(inside);
    readout_->setObjectName(QStringLiteral("ChartReadout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setWordWrap(true);
    layout->addWidget(readout_);
    setWidget(inside);
    rebuild();
}

ChartPane::~ChartPane() = default;

QChart* ChartPane::chart() const { return view_->chart(); }

void ChartPane::refresh(const TalvorEconomy& economy, double dataYears)
{
    lines_ = visibleChartLines(economy);
    options_.dataYears = dataYears;
    rebuild();
}

void ChartPane::setLogarithmic(bool on)
{
    if (options_.logarithmic == on) return;
    options_.logarithmic = on;
    log_->setChecked(on);
    rebuild();
}

void ChartPane::rebuild()
{
    // The view owns its chart and deletes the one it held.
    view_->setChart(buildChart(lines_, options_).release());
    readout_->clear();
}

void ChartPane::resetZoom() { chart()->zoomReset(); }

void ChartPane::copyToClipboard()
{
    QApplication::clipboard()->setImage(view_->grab().toImage());
}

std::unique_ptr<QChart> ChartPane::chartForPicture() const { return buildChart(lines_, options_); }

void ChartPane::showReadingsAt(double year)
{
    QStringList texts;
    for (const ChartReading& reading : chartReadings(lines_, year))
        texts << QString::fromStdString(readingText(reading));
    readout_->setText(texts.join(QStringLiteral("; ")));
}

bool ChartPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QPointF scene = view_->mapToScene(move->position().toPoint());
        const QPointF value = chart()->mapToValue(chart()->mapFromScene(scene));
        if (chart()->plotArea().contains(chart()->mapFromScene(scene))) showReadingsAt(value.x());
    }
    return QDockWidget::eventFilter(watched, event);
}
