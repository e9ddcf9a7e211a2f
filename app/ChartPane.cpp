/*
 * Builds the Chart dock and keeps two sets of lines: modelLines_, taken by refresh from the
 * economy, and lines_, the ones drawn, which hold either the model lines or an experiment's. The
 * source box chooses between them; choosing the experiment emits experimentSeriesRequested, and
 * the drawn lines change only when the owner answers through showExperimentLines or
 * showExperimentProblem. Every change goes through rebuild, which makes a fresh chart from lines_
 * and options_ and puts the resting text in the readout. Pointer moves over the plot area replace
 * that text with the readings at the year under the pointer.
 */
#include "ChartPane.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    source_ = new QComboBox(inside);
    source_->setObjectName(QStringLiteral("ChartSource"));
    source_->addItem(tr("Ticked Series"));
    source_->addItem(tr("Experiment Runs"));
    source_->setVisible(false);  // until an experiment has run
    buttons->addWidget(source_);
    auto* reset = new QPushButton(tr("Reset Zoom"), inside);
    reset->setObjectName(QStringLiteral("ChartResetZoom"));
    connect(reset, &QPushButton::clicked, this, &ChartPane::resetZoom);
    log_ = new QCheckBox(tr("Logarithmic"), inside);
    log_->setObjectName(QStringLiteral("ChartLogarithmic"));
    // setLogarithmic also checks this box; its early return, once the option already matches, ends
    // the toggled round trip.
    connect(log_, &QCheckBox::toggled, this, &ChartPane::setLogarithmic);
    auto* copy = new QPushButton(tr("Copy"), inside);
    copy->setObjectName(QStringLiteral("ChartCopy"));
    connect(copy, &QPushButton::clicked, this, &ChartPane::copyToClipboard);
    auto* exportButton = new QPushButton(tr("Export..."), inside);
    exportButton->setObjectName(QStringLiteral("ChartExport"));
    // The button only forwards the signal; the pane writes no file itself.
    connect(exportButton, &QPushButton::clicked, this, &ChartPane::exportRequested);
    for (QWidget* w : {static_cast<QWidget*>(reset), static_cast<QWidget*>(log_), static_cast<QWidget*>(copy),
                       static_cast<QWidget*>(exportButton)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The experiment's choices: which recorded series, and whether as differences.
    experimentRow_ = new QWidget(inside);
    auto* experiment = new QHBoxLayout(experimentRow_);
    experiment->setContentsMargins(0, 0, 0, 0);
    auto* seriesLabel = new QLabel(tr("Series:"), experimentRow_);
    series_ = new QComboBox(experimentRow_);
    series_->setObjectName(QStringLiteral("ExperimentSeries"));
    series_->setEditable(true);
    // Typed addresses are sent as they are but never added to the list.
    series_->setInsertPolicy(QComboBox::NoInsert);
    series_->setMinimumContentsLength(28);
    series_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    series_->lineEdit()->setPlaceholderText(tr("ENTITY@Series"));
    seriesLabel->setBuddy(series_);
    difference_ = new QCheckBox(tr("Difference from the first scenario"), experimentRow_);
    difference_->setObjectName(QStringLiteral("ExperimentDifference"));
    experiment->addWidget(seriesLabel);
    experiment->addWidget(series_, 1);
    experiment->addWidget(difference_);
    experimentRow_->setVisible(false);
    layout->addWidget(experimentRow_);
    // A pick from the list, or Return after a typed address the list may not hold.
    connect(series_, &QComboBox::activated, this, &ChartPane::requestExperimentSeries);
    connect(series_->lineEdit(), &QLineEdit::returnPressed, this, &ChartPane::requestExperimentSeries);
    // Toggling the box asks again for the same series with the other setting.
    connect(difference_, &QCheckBox::toggled, this, &ChartPane::requestExperimentSeries);
    // Index 0 is the ticked series; any other index asks for the experiment's lines.
    connect(source_, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            showModelSeries();
        else
            requestExperimentSeries();
    });

    view_ = new QChartView(inside);
    view_->setObjectName(QStringLiteral("ChartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::RectangleRubberBand);
    // Tracking lets moves arrive without a button held, so the readout follows the pointer.
    view_->setMouseTracking(true);
    // Mouse moves reach the viewport, not the view, so the filter sits there.
    view_->viewport()->installEventFilter(this);
    view_->setMinimumHeight(190);
    layout->addWidget(view_, 1);

    // The readings take a few lines of their own that scroll: a readout sized to its text
    // would squeeze the chart each time the pointer moved onto it, and the readings of
    // hundreds of lines would cover the chart.
    readoutArea_ = new QScrollArea(inside);
    readoutArea_->setObjectName(QStringLiteral("ChartReadoutArea"));
    readoutArea_->setFrameShape(QFrame::NoFrame);
    readoutArea_->setWidgetResizable(true);
    readoutArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readout_ = new QLabel(readoutArea_);
    readout_->setObjectName(QStringLiteral("ChartReadout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setWordWrap(true);
    readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    readoutArea_->setWidget(readout_);
    const int line = readout_->fontMetrics().lineSpacing();
    // With ReadoutLines 3 and a line spacing of 16 pixels, the area is fixed at 3*16 + 16/2 = 56
    // pixels.
    readoutArea_->setFixedHeight(ReadoutLines * line + line / 2);
    layout->addWidget(readoutArea_);
    setWidget(inside);
    rebuild();
}

ChartPane::~ChartPane() = default;

QChart* ChartPane::chart() const { return view_->chart(); }

void ChartPane::refresh(const TalvorEconomy& economy, double dataYears)
{
    // The model lines are kept even while an experiment is shown, so a later showModelSeries draws
    // the current model.
    modelLines_ = visibleChartLines(economy);
    modelDataYears_ = dataYears;
    if (showsExperiment())
        return;
    lines_ = modelLines_;
    options_.dataYears = dataYears;
    rebuild();
}

bool ChartPane::showsExperiment() const { return source_->currentIndex() == 1; }

void ChartPane::showModelSeries()
{
    source_->setCurrentIndex(0);
    // The row stays visible after an experiment, but its controls cannot be used while the model
    // is shown.
    experimentRow_->setEnabled(false);
    // Clearing the note keeps an experiment's note from staying under the model chart.
    note_.clear();
    lines_ = modelLines_;
    options_.dataYears = modelDataYears_;
    rebuild();
}

void ChartPane::setExperiment(const QString& name, const QStringList& series, bool differenceAllowed)
{
    source_->setItemText(1, tr("Experiment: %1").arg(name));
    hasExperiment_ = true;
    source_->setVisible(true);
    source_->setCurrentIndex(1);
    experimentRow_->setVisible(true);
    experimentRow_->setEnabled(true);
    {
        // Blocking signals keeps the clearing, filling and unchecking below from each asking for
        // lines; one request follows at the end.
        const QSignalBlocker quiet(series_);
        series_->clear();
        series_->addItems(series);
    }
    {
        const QSignalBlocker quiet(difference_);
        difference_->setChecked(false);
        difference_->setEnabled(differenceAllowed);
    }
    requestExperimentSeries();
}

void ChartPane::requestExperimentSeries()
{
    // Before any setExperiment, the series row and the source box ask for nothing.
    if (!hasExperiment_)
        return;
    // Index 1 is set first because showExperimentLines drops lines unless the experiment is shown.
    source_->setCurrentIndex(1);
    experimentRow_->setEnabled(true);
    emit experimentSeriesRequested(series_->currentText().trimmed(), difference_->isChecked());
}

void ChartPane::showExperimentLines(std::vector<ChartLine> lines, const QString& note)
{
    // Lines that arrive after the user went back to the ticked series are dropped.
    if (!showsExperiment())
        return;
    lines_ = std::move(lines);
    note_ = note;
    options_.dataYears = 0;
    rebuild();
}

void ChartPane::showExperimentProblem(const QString& text)
{
    // No lines and a note: the chart is empty and the readout shows only the text.
    showExperimentLines({}, text);
}

void ChartPane::setLogarithmic(bool on)
{
    // Returning here also ends the loop started when log_ is checked below.
    if (options_.logarithmic == on) return;
    options_.logarithmic = on;
    log_->setChecked(on);
    rebuild();
}

void ChartPane::rebuild()
{
    // The view owns its chart and deletes the one it held.
    view_->setChart(buildChart(lines_, options_).release());
    readout_->setText(restingText());
}

QString ChartPane::restingText() const
{
    // All lines drawn gives just the note; otherwise, for example, 1200 lines add "The first N of
    // 1,200 series are drawn." in English number grouping.
    if (chartLinesDrawn(lines_.size()) == lines_.size())
        return note_;
    const QString drawn = tr("The first %1 of %2 series are drawn.")
                              .arg(QLocale(QLocale::English).toString(qulonglong(MaxChartLines)),
                                   QLocale(QLocale::English).toString(qulonglong(lines_.size())));
    return note_.isEmpty() ? drawn : note_ + QLatin1Char(' ') + drawn;
}

void ChartPane::resetZoom() { chart()->zoomReset(); }

void ChartPane::copyToClipboard()
{
    // Grabs the widget, so the image keeps the current zoom, unlike chartForPicture.
    QApplication::clipboard()->setImage(view_->grab().toImage());
}

// A new chart from the same lines and options, so no zoom carries over.
std::unique_ptr<QChart> ChartPane::chartForPicture() const { return buildChart(lines_, options_); }

void ChartPane::showReadingsAt(double year)
{
    const std::string text = readingsText(chartReadings(lines_, year));
    // A year with no readings falls back to the resting text.
    readout_->setText(text.empty() ? restingText() : QString::fromStdString(text));
    readoutArea_->verticalScrollBar()->setValue(0);
}

bool ChartPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The pointer goes from viewport to scene, then to chart coordinates, then to values; only
        // x, the year, is used.
        const QPointF scene = view_->mapToScene(move->position().toPoint());
        const QPointF value = chart()->mapToValue(chart()->mapFromScene(scene));
        // Outside the plot area the readout keeps its last text.
        if (chart()->plotArea().contains(chart()->mapFromScene(scene))) showReadingsAt(value.x());
    }
    // The event is passed on, never consumed, so zoom and other handling still get it.
    return QDockWidget::eventFilter(watched, event);
}
