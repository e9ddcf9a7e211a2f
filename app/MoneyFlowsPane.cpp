/*
 * Builds the Money Flows dock: an economy combo, a period slider with a follow box, the matrix
 * table, a note line, and Copy and Export buttons. refresh rebuilds the economy list and the
 * slider range from a fresh MoneyFlows read, then calls fill. fill, copy and exportCsv each get
 * their matrix from currentTable, which reads the document again on every call. currentTable
 * returns null while the commands are busy or the period is out of range. While the pane is
 * hidden, refresh and fill only mark it stale_, and showEvent catches up. The filter on the view
 * moves the slider to the period under the pointer while following is on.
 */
#include "MoneyFlowsPane.h"

#include "CBrennicDoc.h"
#include "CBrennicView.h"
#include "DocumentCommands.h"
#include "FileChooser.h"
#include "FileOutput.h"
#include "FlowsText.h"
#include "MessageBoxes.h"
#include "ModelText.h"
#include "MoneyFlows.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The key chosen when the combo has no current entry; refresh then falls back to the last entry if
// no entry carries it.
const QString WholeModel = QStringLiteral("all");

QString fromBytes(const std::string& text)
{
    return displayText(text);
}

// The period whose time lies nearest to time t on the axis.
int nearestPeriod(const std::vector<double>& times, double t)
{
    // Expects times in ascending order, as lower_bound needs. Example with times {0, 1, 2}: t =
    // 1.4 gives period 1. A tie at 1.5 takes the earlier period, 1. t = -3 gives 0 and t = 9 gives
    // 2.
    if (times.empty() || std::isnan(t)) return 0;
    const auto after = std::lower_bound(times.begin(), times.end(), t);
    if (after == times.begin()) return 0;
    if (after == times.end()) return static_cast<int>(times.size()) - 1;
    const auto before = after - 1;
    return static_cast<int>((t - *before <= *after - t ? before : after) - times.begin());
}

}

MoneyFlowsPane::MoneyFlowsPane(CBrennicDoc& document, const DocumentCommands& commands, CBrennicView& view,
                               FileChooser& files, MessageBoxes& messages, QWidget* parent)
    : QDockWidget(tr("Money Flows"), parent), document_(document), commands_(commands), view_(view), files_(files),
      messages_(messages)
{
    setObjectName(QStringLiteral("MoneyFlows"));
    setAllowedAreas(Qt::AllDockWidgetAreas);

    auto* inside = new QWidget(this);
    auto* layout = new QVBoxLayout(inside);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(tr("Economy"), inside));
    economies_ = new QComboBox(inside);
    economies_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choices->addWidget(economies_);
    choices->addStretch(1);
    layout->addLayout(choices);
    // The period has a row of its own: beside the economy, a pane docked next to the
    // chart left the slider a few pixels wide and cut the economy's name short.
    auto* period = new QHBoxLayout;
    periodLabel_ = new QLabel(inside);
    period->addWidget(periodLabel_);
    slider_ = new QSlider(Qt::Horizontal, inside);
    slider_->setRange(0, 0);
    slider_->setMinimumWidth(120);
    period->addWidget(slider_, 1);
    follow_ = new QCheckBox(tr("Follow the time graph pointer"), inside);
    follow_->setChecked(true);
    period->addWidget(follow_);
    layout->addLayout(period);

    title_ = new QLabel(inside);
    layout->addWidget(title_);
    table_ = new QTableWidget(inside);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table_, 1);
    note_ = new QLabel(inside);
    note_->setWordWrap(true);
    layout->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* copyButton = new QPushButton(tr("Copy"), inside);
    auto* exportButton = new QPushButton(tr("Export CSV..."), inside);
    buttons->addWidget(copyButton);
    buttons->addWidget(exportButton);
    layout->addLayout(buttons);
    setWidget(inside);

    connect(economies_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(slider_, &QSlider::valueChanged, this, [this] { fill(); });
    // A period chosen by hand stays until the pointer is followed again.
    connect(slider_, &QSlider::actionTriggered, this, [this] { follow_->setChecked(false); });
    connect(copyButton, &QPushButton::clicked, this, &MoneyFlowsPane::copy);
    connect(exportButton, &QPushButton::clicked, this, &MoneyFlowsPane::exportCsv);
    // Watches the view's mouse moves, which eventFilter turns into a period.
    view_.installEventFilter(this);
}

// Qt removes the view's event filter with the pane.
MoneyFlowsPane::~MoneyFlowsPane() = default;

bool MoneyFlowsPane::readable() const
{
    // While the commands are busy the run is not read at all.
    return !commands_.busy();
}

void MoneyFlowsPane::refresh()
{
    // Marked stale first, so a hidden or busy pane is read again on the next show or refresh.
    stale_ = true;
    if (!isVisible() || !readable()) return;
    stale_ = false;
    const MoneyFlows flows(document_);
    // The chosen economy's key is kept across the rebuild of the list.
    const QString chosen = economies_->currentIndex() >= 0 ? economies_->currentData().toString() : WholeModel;
    {
        // Without the blocker, clearing and refilling the combo would run fill for each change;
        // fill runs once at the end instead.
        const QSignalBlocker quiet(economies_);
        economies_->clear();
        for (const std::string& name : flows.economyNames()) {
            const QString key = fromBytes(name);
            // The entry for the last name is labelled as the whole model, but its data stays that
            // name.
            economies_->addItem(&name == &flows.economyNames().back() ? tr("All (the whole model)") : key, key);
        }
        // The last entry is the whole model; a name that is gone falls back to it.
        const int at = economies_->findData(chosen);
        // With no economies, count() - 1 is -1 and the combo is left with no selection.
        economies_->setCurrentIndex(at >= 0 ? at : economies_->count() - 1);
    }
    {
        const QSignalBlocker quiet(slider_);
        // A run with no periods still gives the range 0 to 0. Signals stay blocked here, so the
        // fill below draws only once.
        slider_->setRange(0, std::max(0, flows.periodCount() - 1));
    }
    fill();
}

void MoneyFlowsPane::showPeriod(int period)
{
    slider_->setValue(period);
}

void MoneyFlowsPane::showEconomy(const QString& name)
{
    const int at = economies_->findData(name);
    if (at >= 0) economies_->setCurrentIndex(at);
}

int MoneyFlowsPane::period() const
{
    return slider_->value();
}

QString MoneyFlowsPane::economy() const
{
    return economies_->currentData().toString();
}

std::unique_ptr<FlowTable> MoneyFlowsPane::currentTable(std::size_t* unrecovered, std::size_t* merged) const
{
    if (!readable() || economies_->count() == 0) return nullptr;
    const MoneyFlows flows(document_);
    // A period past the run's end, such as any period of an empty run, gives no table.
    if (period() >= flows.periodCount()) return nullptr;
    const PeriodFlows shown = flows.period(period());
    // The whole model is the last matrix and the last choice; "all" may also name an economy.
    std::size_t at = shown.economies.size() - 1;
    // Only an entry before the last is matched by name among the matrices before the last. A name
    // not found falls back to the whole model.
    if (economies_->currentIndex() + 1 < economies_->count()) {
        const QString name = economy();
        for (std::size_t x = 0; x + 1 < shown.economies.size(); ++x)
            if (fromBytes(shown.economies[x].economy) == name) at = x;
    }
    if (unrecovered) *unrecovered = shown.unrecovered;
    if (merged) *merged = shown.merged;
    return std::make_unique<FlowTable>(flowTable(shown.economies[at], shown.period, shown.year));
}

void MoneyFlowsPane::fill()
{
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    std::size_t unrecovered = 0, merged = 0;
    const std::unique_ptr<FlowTable> shown = currentTable(&unrecovered, &merged);
    if (!shown) return;
    // The year comes from the time axis when it reaches that far; otherwise the period number
    // stands in for it.
    const double year = period() < static_cast<int>(document_.TimeAxis.size()) ? document_.TimeAxis[period()] : period();
    periodLabel_->setText(tr("Period %1 (year %2)").arg(period()).arg(year));
    title_->setText(fromBytes(shown->title));

    table_->clear();
    table_->setRowCount(static_cast<int>(shown->rows.size()));
    // Column 0 holds each row's kind, so each flow column is shifted one to the right.
    table_->setColumnCount(static_cast<int>(shown->columns.size()) + 1);
    QStringList headers{tr("kind")};
    for (const std::string& c : shown->columns) headers << fromBytes(c);
    table_->setHorizontalHeaderLabels(headers);
    QStringList labels;
    const QColor brokenColour(255, 190, 190);
    for (int r = 0; r < static_cast<int>(shown->rows.size()); ++r) {
        const FlowTable::Row& row = shown->rows[static_cast<std::size_t>(r)];
        labels << fromBytes(row.label);
        table_->setItem(r, 0, new QTableWidgetItem(fromBytes(row.kind)));
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(fromBytes(flowCellText(row.cells[c])));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.cells[c].broken) {
                item->setBackground(brokenColour);
                item->setToolTip(tr("This identity does not hold"));
            }
            table_->setItem(r, static_cast<int>(c) + 1, item);
        }
    }
    table_->setVerticalHeaderLabels(labels);

    QStringList notes;
    if (shown->anyBroken)
        notes << tr("Highlighted: an identity that does not hold (a transfer row that does not sum to 0, or a "
                    "sector whose change in money differs from its sum of flows).");
    if (unrecovered > 0)
        notes << tr("%n payments cannot be read from the flows or the series and are left out.", nullptr,
                    static_cast<int>(unrecovered));
    if (merged > 0)
        notes << tr("%n payments behind constant flows went from one payer to one payee with others; each is "
                    "counted under the first one's transaction.", nullptr, static_cast<int>(merged));
    // The notes share one label, which is hidden when there is none.
    note_->setText(notes.join(QLatin1Char(' ')));
    note_->setVisible(!notes.isEmpty());
}

void MoneyFlowsPane::copy() const
{
    // Nothing is copied when there is no table to read.
    if (const std::unique_ptr<FlowTable> shown = currentTable())
        QApplication::clipboard()->setText(fromBytes(flowTableTabs(*shown)));
}

void MoneyFlowsPane::exportCsv()
{
    const std::unique_ptr<FlowTable> shown = currentTable();
    if (!shown) return;
    const QString path = files_.saveFile(
        this, saveRequestBeside(commands_.currentPath(), {tr("Export Money Flows"), {tr("CSV (*.csv)")}, QStringLiteral("csv")},
                                QStringLiteral("-flows")));
    // An empty path is a cancelled dialog, and nothing is written.
    if (path.isEmpty()) return;
    // The chosen path becomes local file-name bytes, with native separators, for the byte-string
    // writer.
    const std::string narrow = QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
    // writeFileAtomically hands back error text only on failure.
    if (const auto error = writeFileAtomically(narrow, flowTableCsv(*shown)))
        messages_.warn(this, tr("Money Flows"),
                       tr("Could not export %1.\n%2").arg(QDir::toNativeSeparators(path), fromBytes(*error)));
}

void MoneyFlowsPane::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Catches up on the refreshes skipped while hidden.
    if (stale_) refresh();
}

bool MoneyFlowsPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_ && event->type() == QEvent::MouseMove && follow_->isChecked() && isVisible() &&
        view_.showsTimeGraph() && readable()) {
        // Where the time graph draws time t: half the window plus zoom x (t - pan).
        const BrennicViewLogic& logic = view_.logic();
        // The pointer's position is multiplied by the device pixel ratio before it is set against
        // the logic's window width.
        const double x = static_cast<QMouseEvent*>(event)->position().x() * view_.devicePixelRatioF();
        // A zero zoom is taken as 1, so the division below is never by zero.
        const double zoom = logic.graphZoom != 0 ? logic.graphZoom : 1.0;
        // Example: window width 800, pan 10, zoom 20, pointer x 500 gives t = 10 + 100 / 20 = 15.
        const double t = logic.graphPanX + (x - logic.windowWidth * 0.5) / zoom;
        showPeriod(nearestPeriod(document_.TimeAxis, t));
    }
    // The event is always passed on, so the view still gets its mouse moves.
    return QDockWidget::eventFilter(watched, event);
}
