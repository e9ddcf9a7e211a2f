/*
 * Builds the main window around the view: the docked panes, the document and experiment command
 * objects, and every command as an action kept in a map by command id. Menus and the toolbar are
 * filled by looking those ids up, so the constructor's order matters: the panes come before the
 * command objects that take them, each pane's toggle is registered before the menus list it, the
 * View menu comes before the toolbar fills its submenu, and settings are read only once all bars
 * and docks exist. documentChanged refreshes the title, the recent-file entries, the view and a
 * shown chart. A close asked for during a run is held back by a timer until both command objects
 * are idle.
 */
#include "CMainFrame.h"

#include "AppSettings.h"
#include "ApplicationLook.h"
#include "Artwork.h"
#include "CAboutDlg.h"
#include "CBrennicDoc.h"
#include "CBrennicView.h"
#include "CFileView.h"
#include "MoneyFlowsPane.h"
#include "CPropertiesWnd.h"
#include "ChartPane.h"
#include "ExportPictureDialog.h"
#include "FileChooser.h"
#include "FileOutput.h"
#include "FrameRenderer.h"
#include "LockIndicators.h"
#include "PngWriter.h"
#include "CViewTree.h"
#include "CommandIds.h"
#include "CustomizeDialog.h"
#include "DocumentCommands.h"
#include "ExperimentCommands.h"
#include "MessageBoxes.h"
#include "ModelEditor.h"

#include <QActionGroup>
#include <QBuffer>
#include <QOpenGLContext>
#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

// The stored look when it reads as an integer; the default when the setting is missing or is not a
// number.
int storedLook()
{
    bool ok = false;
    const int look = AppSettings::open().value(AppSettings::LookKey, ApplicationLook::Default).toInt(&ok);
    return ok ? look : ApplicationLook::Default;
}

// Doubles each '&' so a menu shows it literally: a folder "R&D" would otherwise underline the D
// and drop the ampersand.
QString escapeMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}

CMainFrame::CMainFrame(CBrennicDoc& document, FileChooser& files, MessageBoxes& messages, QWidget* parent)
    : QMainWindow(parent), document_(document), messages_(messages), look_(storedLook()), files_(files)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(Artwork::application());
    // The panes are created before the command objects because DocumentCommands takes the file
    // view and ExperimentCommands takes the chart pane.
    view_ = new CBrennicView(document_, this);
    setCentralWidget(view_);
    createDocks();
    commands_ = std::make_unique<DocumentCommands>(document_, *this, files, messages_, *fileView_, recent_);
    experiments_ = std::make_unique<ExperimentCommands>(*this, files, messages_, *chartPane_);
    // Polled every 100 ms once a close was refused during a run; see closeEvent.
    closeWhenIdle_ = new QTimer(this);
    closeWhenIdle_->setInterval(100);
    connect(closeWhenIdle_, &QTimer::timeout, this, [this] {
        // Not under a dialog the run's end raised: the user answers it first.
        if (commands_->busy() || experiments_->busy() || QApplication::activeModalWidget() != nullptr) return;
        closeWhenIdle_->stop();
        close();
    });
    // The folder of the current document, or empty while it is untitled.
    experiments_->setStartFolder([this] {
        return commands_->currentPath().isEmpty() ? QString() : QFileInfo(commands_->currentPath()).path();
    });
    // Hidden until the View menu shows it; it reads the run only while shown.
    moneyFlows_ = new MoneyFlowsPane(document_, *commands_, *view_, files, messages_, this);
    addDockWidget(Qt::BottomDockWidgetArea, moneyFlows_);
    moneyFlows_->hide();
    moneyFlows_->toggleViewAction()->setData(CommandId::MoneyFlowsPane);
    // Registered in the map before createMenus runs, so the View menu can list it by id.
    actions_[CommandId::MoneyFlowsPane] = moneyFlows_->toggleViewAction();
    connect(commands_.get(), &DocumentCommands::documentChanged, moneyFlows_, &MoneyFlowsPane::refresh);
    createModelEditor();
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    // After the toolbar and all docks exist, so the saved state can find each of them by object
    // name.
    readSettings();
    // Also writes the look back to the settings and ticks its menu entry.
    applyLook(look_);

    connect(commands_.get(), &DocumentCommands::documentChanged, this, [this] {
        updateTitle();
        rebuildRecentFiles();
        view_->update();
        refreshChart();
    });
    // The title's unsaved mark follows the undo stack back to and away from the saved point.
    connect(&commands_->undoStack(), &QUndoStack::cleanChanged, this, &CMainFrame::updateTitle);
    connect(commands_.get(), &DocumentCommands::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    updateTitle();
    rebuildRecentFiles();
    updateViewChecks();
}

CMainFrame::~CMainFrame() = default;

// The callers below dereference the result directly, so each id must be registered before it is
// asked for.
QAction* CMainFrame::action(int commandId) const
{
    const auto found = actions_.find(commandId);
    return found == actions_.end() ? nullptr : found->second;
}

// The id is also stored in the action's data. Adding an id a second time replaces its map entry,
// while the earlier action stays a child of the window.
QAction* CMainFrame::addCommand(int commandId, const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setData(commandId);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    actions_[commandId] = action;
    return action;
}

void CMainFrame::createActions()
{
    DocumentCommands* commands = commands_.get();
    connect(addCommand(CommandId::New, tr("&New"), QKeySequence(tr("Ctrl+N"))), &QAction::triggered, commands,
            &DocumentCommands::newDocument);
    connect(addCommand(CommandId::Open, tr("&Open..."), QKeySequence(tr("Ctrl+O"))), &QAction::triggered, commands,
            &DocumentCommands::open);
    connect(addCommand(CommandId::Save, tr("&Save"), QKeySequence(tr("Ctrl+S"))), &QAction::triggered, commands,
            &DocumentCommands::save);
    connect(addCommand(CommandId::SaveAs, tr("Save &As...")), &QAction::triggered, commands, &DocumentCommands::save);
    connect(addCommand(CommandId::SaveModelAs, tr("Save Model As...")), &QAction::triggered, commands,
            &DocumentCommands::saveModelAs);
    connect(addCommand(CommandId::ExportCsv, tr("Export CSV")), &QAction::triggered, commands,
            [commands] { commands->exportCsv(CsvDigits::Six); });
    // For sums that must come out to the cent: what brennic-cli --all-digits writes.
    connect(addCommand(CommandId::ExportCsvAllDigits, tr("Export CSV with Every Digit...")), &QAction::triggered,
            commands, [commands] { commands->exportCsv(CsvDigits::All); });
    connect(addCommand(CommandId::RunExperiment, tr("Run Ex&periment...")), &QAction::triggered, experiments_.get(),
            &ExperimentCommands::runExperiment);
    QAction* exportResults = addCommand(CommandId::ExportExperimentResults, tr("Export Experiment &Results..."));
    exportResults->setEnabled(false);
    connect(exportResults, &QAction::triggered, experiments_.get(), &ExperimentCommands::exportResults);
    connect(experiments_.get(), &ExperimentCommands::resultsChanged, exportResults,
            [this, exportResults] { exportResults->setEnabled(experiments_->hasResults()); });
    connect(experiments_.get(), &ExperimentCommands::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    connect(addCommand(CommandId::Exit, tr("E&xit")), &QAction::triggered, this, &QWidget::close);
    connect(addCommand(CommandId::Calculate, tr("Calculate")), &QAction::triggered, commands,
            &DocumentCommands::calculate);
    connect(addCommand(CommandId::ExportPicture, tr("Export Picture...")), &QAction::triggered, this,
            [this] { chooseAndExportPicture(PictureSource::View); });
    QAction* fit = addCommand(CommandId::FitTimeGraph, tr("Fit Time Graph"), QKeySequence(Qt::Key_Home));
    // Home only while the view has the focus, so the explorer's Home still goes to its top.
    fit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Such a shortcut works only in a widget the action was added to; with the context set above,
    // Home acts only while the view or its children hold the focus.
    view_->addAction(fit);
    connect(fit, &QAction::triggered, this, [this] {
        // Fitting applies to the time graph, so the view switches to it first and the View menu's
        // checks follow.
        if (!view_->showsTimeGraph()) {
            view_->showTimeGraph();
            updateViewChecks();
        }
        view_->fitTimeGraph();
    });

    QAction* relationship = addCommand(CommandId::ViewEntityRelationship, tr("View Entity Relationship"));
    QAction* timeGraph = addCommand(CommandId::ViewTimeGraph, tr("View TimeGraph"));
    relationship->setCheckable(true);
    timeGraph->setCheckable(true);
    // The two entries are not grouped, so a click toggles the clicked one; updateViewChecks then
    // sets both from what the view shows, which keeps a click on the entry already ticked from
    // unticking it.
    connect(relationship, &QAction::triggered, this, [this] {
        view_->showEntityRelationship();
        updateViewChecks();
        view_->update();
    });
    connect(timeGraph, &QAction::triggered, this, [this] {
        view_->showTimeGraph();
        updateViewChecks();
        view_->update();
    });

    connect(addCommand(CommandId::About, tr("&About Brennic...")), &QAction::triggered, this, &CMainFrame::showAbout);
    connect(addCommand(CommandId::Customize, tr("Customize...")), &QAction::triggered, this,
            &CMainFrame::showCustomize);

    QAction* print = addCommand(CommandId::Print, tr("&Print..."), QKeySequence(tr("Ctrl+P")));
    print->setIcon(Artwork::print());
    connect(print, &QAction::triggered, this, &CMainFrame::printView);

    // Undo and Redo name the edit they act on; the stack greys them when there is none.
    QAction* undo = commands->undoStack().createUndoAction(this, tr("&Undo"));
    undo->setData(CommandId::Undo);
    undo->setShortcuts({QKeySequence(tr("Ctrl+Z")), QKeySequence(tr("Alt+Backspace"))});
    actions_[CommandId::Undo] = undo;
    QAction* redo = commands->undoStack().createRedoAction(this, tr("&Redo"));
    redo->setData(CommandId::Redo);
    redo->setShortcut(QKeySequence(tr("Ctrl+Y")));
    actions_[CommandId::Redo] = redo;
    // The clipboard commands have no handler anywhere, so they stay greyed.
    QAction* cut = addCommand(CommandId::Cut, tr("Cu&t"));
    cut->setShortcuts({QKeySequence(tr("Ctrl+X")), QKeySequence(tr("Shift+Del"))});
    cut->setIcon(Artwork::cut());
    QAction* copy = addCommand(CommandId::Copy, tr("&Copy"));
    copy->setShortcuts({QKeySequence(tr("Ctrl+C")), QKeySequence(tr("Ctrl+Ins"))});
    copy->setIcon(Artwork::copy());
    QAction* paste = addCommand(CommandId::Paste, tr("&Paste"));
    paste->setShortcuts({QKeySequence(tr("Ctrl+V")), QKeySequence(tr("Shift+Ins"))});
    paste->setIcon(Artwork::paste());
    for (QAction* idle : {cut, copy, paste}) {
        idle->setEnabled(false);
        addAction(idle);
    }

    connect(addCommand(CommandId::NextPane, tr("Next Pane"), QKeySequence(Qt::Key_F6)), &QAction::triggered, this,
            [this] { cyclePane(1); });
    connect(addCommand(CommandId::PreviousPane, tr("Previous Pane"), QKeySequence(Qt::SHIFT | Qt::Key_F6)),
            &QAction::triggered, this, [this] { cyclePane(-1); });
    // Added to the window so F6 and Shift+F6 work wherever the focus is inside it.
    addAction(action(CommandId::NextPane));
    addAction(action(CommandId::PreviousPane));

    QStyle* style = QApplication::style();
    action(CommandId::New)->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    action(CommandId::Open)->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    action(CommandId::Save)->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    action(CommandId::About)->setIcon(style->standardIcon(QStyle::SP_MessageBoxQuestion));

    createLookActions();
}

void CMainFrame::createLookActions()
{
    lookGroup_ = new QActionGroup(this);
    // This policy allows no entry to be ticked; updateLookMarks ticks the one matching look_.
    lookGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // createViewMenu lists these by walking each run of ids from its first to its last, so it asks
    // for every id in between.
    const std::pair<int, QString> looks[] = {
        {CommandId::LookWindows2000, tr("Windows &2000")},
        {CommandId::LookOfficeXP, tr("Office &XP")},
        {CommandId::LookWindowsXP, tr("&Windows XP")},
        {CommandId::LookOffice2003, tr("Office 200&3")},
        {CommandId::LookVS2005, tr("Visual Studio 200&5")},
        {CommandId::LookVS2008, tr("Visual Studio 200&8")},
        {CommandId::LookOffice2007Blue, tr("&Blue Style")},
        {CommandId::LookOffice2007Black, tr("B&lack Style")},
        {CommandId::LookOffice2007Silver, tr("&Silver Style")},
        {CommandId::LookOffice2007Aqua, tr("&Aqua Style")},
    };
    for (const auto& [id, text] : looks) {
        QAction* look = addCommand(id, text);
        look->setCheckable(true);
        lookGroup_->addAction(look);
        // The id is copied into the lambda, since a structured binding cannot be captured by name.
        connect(look, &QAction::triggered, this, [this, id = id] { applyLook(id); });
    }
}

void CMainFrame::createMenus()
{
    fileMenu_ = menuBar()->addMenu(tr("&File"));
    for (int id : {CommandId::New, CommandId::Open, CommandId::Save, CommandId::SaveAs, CommandId::SaveModelAs,
                   CommandId::ExportCsv, CommandId::ExportCsvAllDigits, CommandId::ExportPicture})
        fileMenu_->addAction(action(id));
    fileMenu_->addSeparator();
    fileMenu_->addAction(action(CommandId::RunExperiment));
    fileMenu_->addAction(action(CommandId::ExportExperimentResults));
    fileMenu_->addSeparator();
    recentPlaceholder_ = fileMenu_->addAction(tr("Recent File"));
    recentPlaceholder_->setData(CommandId::RecentFile1);
    recentPlaceholder_->setEnabled(false);
    // A fixed set of hidden entries that rebuildRecentFiles later names and shows.
    for (int i = 0; i < RecentFiles::Capacity; ++i) {
        QAction* entry = fileMenu_->addAction(QString());
        entry->setData(CommandId::RecentFile1 + i);
        entry->setVisible(false);
        connect(entry, &QAction::triggered, this, [this, i] {
            // The list is read when the entry is triggered and checked against its length, as it
            // may have changed since the menu was built.
            if (i < recent_.paths().size())
                openFile(recent_.paths()[i]);
        });
        recentActions_.append(entry);
    }
    fileMenu_->addSeparator();
    fileMenu_->addAction(action(CommandId::Exit));

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    edit->addAction(action(CommandId::Undo));
    edit->addAction(action(CommandId::Redo));
    edit->addSeparator();
    edit->addAction(action(CommandId::Calculate));

    createViewMenu();

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(action(CommandId::About));

    editPopup_ = new QMenu(tr("Edit"), this);
    for (int id : {CommandId::Cut, CommandId::Copy, CommandId::Paste})
        editPopup_->addAction(action(id));
    // The view opens this popup on a keyboard context-menu request.
    view_->setEditMenu(editPopup_);
}

void CMainFrame::createViewMenu()
{
    viewMenu_ = menuBar()->addMenu(tr("&View"));
    viewMenu_->addAction(action(CommandId::ViewEntityRelationship));
    viewMenu_->addAction(action(CommandId::ViewTimeGraph));
    QAction* cameraLines = addCommand(CommandId::CameraLinesInTimeGraph, tr("Camera Lines in Time Graph"));
    cameraLines->setCheckable(true);
    // The check starts from what the view logic holds, and each toggle writes back into it and
    // repaints.
    cameraLines->setChecked(view_->logic().cameraLinesInTimeGraph);
    connect(cameraLines, &QAction::toggled, this, [this](bool shown) {
        view_->logic().cameraLinesInTimeGraph = shown;
        view_->update();
    });
    viewMenu_->addAction(cameraLines);
    viewMenu_->addAction(action(CommandId::FitTimeGraph));
    viewMenu_->addAction(action(CommandId::ChartPane));
    viewMenu_->addAction(action(CommandId::MoneyFlowsPane));
    viewMenu_->addAction(action(CommandId::ModelEditorPane));
    viewMenu_->addSeparator();
    // Filled once the toolbar and panes exist, so their toggles can be listed.
    QMenu* bars = viewMenu_->addMenu(tr("&Toolbars and Docking Windows"));
    bars->setObjectName(QStringLiteral("ToolbarsMenu"));
    QAction* statusBarToggle = addCommand(CommandId::StatusBar, tr("&Status Bar"));
    statusBarToggle->setCheckable(true);
    statusBarToggle->setChecked(true);
    connect(statusBarToggle, &QAction::toggled, this, [this](bool shown) { statusBar()->setVisible(shown); });
    viewMenu_->addAction(statusBarToggle);

    QMenu* looks = viewMenu_->addMenu(tr("&Application Look"));
    for (int id = CommandId::LookWindows2000; id <= CommandId::LookVS2008; ++id)
        looks->addAction(action(id));
    QMenu* office2007 = looks->addMenu(tr("Office 200&7"));
    for (int id = CommandId::LookOffice2007Blue; id <= CommandId::LookOffice2007Aqua; ++id)
        office2007->addAction(action(id));

    // The checks are read from the view each time the menu opens.
    connect(viewMenu_, &QMenu::aboutToShow, this, &CMainFrame::updateViewChecks);
}

void CMainFrame::createToolBar()
{
    toolBar_ = addToolBar(tr("Standard"));
    toolBar_->setObjectName(QStringLiteral("Standard"));
    for (int id : {CommandId::New, CommandId::Open, CommandId::Save})
        toolBar_->addAction(action(id));
    toolBar_->addSeparator();
    for (int id : {CommandId::Cut, CommandId::Copy, CommandId::Paste})
        toolBar_->addAction(action(id));
    toolBar_->addSeparator();
    toolBar_->addAction(action(CommandId::Print));
    toolBar_->addAction(action(CommandId::About));
    toolBar_->addSeparator();
    toolBar_->addAction(action(CommandId::Customize));

    QAction* toolbarToggle = toolBar_->toggleViewAction();
    toolbarToggle->setData(CommandId::ToolbarList);
    actions_[CommandId::ToolbarList] = toolbarToggle;

    // Found by the object name set in createViewMenu, which therefore has to run first.
    QMenu* bars = viewMenu_->findChild<QMenu*>(QStringLiteral("ToolbarsMenu"));
    bars->addAction(toolbarToggle);
    bars->addAction(action(CommandId::FileViewPane));
    bars->addAction(action(CommandId::PropertiesPane));
    bars->addAction(action(CommandId::ChartPane));
    bars->addSeparator();
    bars->addAction(action(CommandId::Customize));
}

void CMainFrame::createStatusBar()
{
    messagePane_ = new QLabel(tr("Ready"), this);
    messagePane_->setObjectName(QStringLiteral("MessagePane"));
    statusBar()->addWidget(messagePane_, 1);
    // Lit while the lock is on where the window system reports it; greyed elsewhere.
    for (const auto& [name, text] : {std::pair{"IndicatorCaps", "CAP"}, {"IndicatorNum", "NUM"}, {"IndicatorScrl", "SCRL"}}) {
        auto* indicator = new QLabel(QString::fromLatin1(text), this);
        indicator->setObjectName(QString::fromLatin1(name));
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        indicator->setEnabled(false);
        statusBar()->addPermanentWidget(indicator);
        lockIndicators_.append(indicator);
    }
    // Installed on the whole application, so key releases in any widget reach eventFilter.
    qApp->installEventFilter(this);
    updateLockIndicators();
}

void CMainFrame::updateLockIndicators()
{
    const std::optional<LockKeys> keys = lockKeys();
    // In the order the indicators were created: caps, num, scroll. When the lock state cannot be
    // read, all three are greyed.
    const bool lit[] = {keys && keys->caps, keys && keys->num, keys && keys->scroll};
    for (int i = 0; i < lockIndicators_.size(); ++i)
        lockIndicators_[i]->setEnabled(lit[i]);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The indicators change with keys pressed anywhere, or elsewhere while the window was away.
    const QEvent::Type type = event->type();
    // Only looks at events and passes every one on to the base filter.
    if (type == QEvent::KeyRelease || type == QEvent::ApplicationActivate)
        updateLockIndicators();
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::createDocks()
{
    fileView_ = new CFileView(messages_, this);
    propertiesPane_ = new CPropertiesWnd(this);
    for (QDockWidget* pane : {static_cast<QDockWidget*>(fileView_), static_cast<QDockWidget*>(propertiesPane_)}) {
        pane->setMinimumSize(QSize(120, 120));
        pane->widget()->setMinimumSize(QSize(80, 80));
    }
    addDockWidget(Qt::LeftDockWidgetArea, fileView_);
    addDockWidget(Qt::RightDockWidgetArea, propertiesPane_);
    // Both side panes start 200 pixels wide.
    resizeDocks({fileView_, propertiesPane_}, {200, 200}, Qt::Horizontal);

    QAction* explorerToggle = fileView_->toggleViewAction();
    explorerToggle->setData(CommandId::FileViewPane);
    actions_[CommandId::FileViewPane] = explorerToggle;
    QAction* propertiesToggle = propertiesPane_->toggleViewAction();
    propertiesToggle->setData(CommandId::PropertiesPane);
    actions_[CommandId::PropertiesPane] = propertiesToggle;

    // The explorer's commands change Visible flags, so each of them also repaints the view and
    // refreshes the chart.
    for (QAction* applies : fileView_->explorerMenu()->actions())
        connect(applies, &QAction::triggered, view_, qOverload<>(&QWidget::update));

    chartPane_ = new ChartPane(this);
    chartPane_->setMinimumSize(QSize(120, 120));
    addDockWidget(Qt::BottomDockWidgetArea, chartPane_);
    resizeDocks({chartPane_}, {300}, Qt::Vertical);
    QAction* chartToggle = chartPane_->toggleViewAction();
    chartToggle->setData(CommandId::ChartPane);
    actions_[CommandId::ChartPane] = chartToggle;
    for (QAction* applies : fileView_->explorerMenu()->actions())
        connect(applies, &QAction::triggered, this, &CMainFrame::refreshChart);
    // A hidden chart is left alone; it catches up when shown.
    connect(chartToggle, &QAction::toggled, this, [this](bool shown) {
        if (shown)
            refreshChart();
    });
    connect(chartPane_, &ChartPane::exportRequested, this, [this] { chooseAndExportPicture(PictureSource::Chart); });
    connect(view_, &CBrennicView::pointerReading, this, [this](const QString& text) {
        messagePane_->setText(text.isEmpty() ? tr("Ready") : text);
    });
}

void CMainFrame::refreshChart()
{
    // A hidden chart is skipped; it is refreshed when shown or before it is exported.
    if (chartPane_->isVisible())
        chartPane_->refresh(document_, document_.DataYears);
}

// Returns a message on failure and nothing on success. There are three ways: the chart written at
// the asked size or its on-screen size; the view at its own pixel size, read from its framebuffer;
// or the view at another size, drawn again off screen.
std::optional<QString> CMainFrame::exportPicture(PictureSource source, const QString& path, QSize size)
{
    const std::string file = path.toStdString();
    if (source == PictureSource::Chart) {
        std::unique_ptr<QChart> chart = chartPane_->chartForPicture();
        const QSize chartSize = size.isValid() ? size : chartPane_->chartView()->size();
        if (auto problem = writeChartFile(*chart, chartSize, file))
            return QString::fromStdString(*problem);
        return std::nullopt;
    }
    // In device pixels: an 801 by 600 widget at ratio 1.5 gives 1201 by 900, the fraction cut off.
    const QSize viewSize(view_->width() * view_->devicePixelRatioF(), view_->height() * view_->devicePixelRatioF());
    if (!size.isValid() || size == viewSize) {
        // Converted to a format with no alpha channel, so the picture has no transparency.
        const QImage frame = view_->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        // Encoded in memory first, so a failed encoding reports an error before anything is
        // written to the file.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (frame.isNull() || !frame.save(&buffer, "PNG"))
            return tr("cannot write %1: the view could not be read").arg(path);
        if (auto problem = writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            return QString::fromStdString(*problem);
        return std::nullopt;
    }
    // Another size: the same view state drawn again off screen, in a context of its own;
    // a thread may hold only one current context.
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
    FrameRenderer frames;
    if (auto problem = frames.open(size.width(), size.height()))
        return QString::fromStdString(*problem);
    // The off-screen view takes the current view's state, so the picture matches what is on
    // screen.
    copyViewState(view_->logic(), frames.view);
    const std::optional<Image> picture = frames.render(&document_);
    if (!picture)
        return tr("cannot write %1: no frame was drawn").arg(path);
    if (auto problem = writePng(file, *picture))
        return QString::fromStdString(*problem);
    return std::nullopt;
}

void CMainFrame::chooseAndExportPicture(PictureSource preferred)
{
    const QSize viewSize(view_->width() * view_->devicePixelRatioF(), view_->height() * view_->devicePixelRatioF());
    // The dialog starts with the chart chosen when the chart pane asked for the export.
    ExportPictureDialog what(viewSize, preferred == PictureSource::Chart, this);
    if (what.exec() != QDialog::Accepted)
        return;
    const PictureSource source = what.chart() ? PictureSource::Chart : PictureSource::View;
    // A chart may be saved as PNG or SVG, the view only as PNG.
    FileRequest request{tr("Export Picture"),
                        source == PictureSource::Chart ? QStringList{tr("PNG picture (*.png)"), tr("SVG picture (*.svg)")}
                                                       : QStringList{tr("PNG picture (*.png)")},
                        QStringLiteral("png")};
    // The suggested name lies beside the current document, with "-chart" added for the chart.
    const QString path = files_.saveFile(this, saveRequestBeside(commands_->currentPath(), request,
                                                                 source == PictureSource::Chart ? QStringLiteral("-chart")
                                                                                                : QString()));
    if (path.isEmpty())
        return;
    // A hidden chart is not kept current (see refreshChart), so it is filled before its picture is
    // taken.
    if (source == PictureSource::Chart && !chartPane_->isVisible())
        chartPane_->refresh(document_, document_.DataYears);
    if (auto problem = exportPicture(source, path, what.size()))
        messages_.warn(this, tr("Brennic"), *problem);
    else
        statusBar()->showMessage(tr("Exported %1").arg(QDir::toNativeSeparators(path)), 5000);
}

void CMainFrame::createModelEditor()
{
    modelEditor_ = new ModelEditor(document_, *commands_, messages_, this);
    addDockWidget(Qt::RightDockWidgetArea, modelEditor_);
    QAction* toggle = modelEditor_->toggleViewAction();
    toggle->setData(CommandId::ModelEditorPane);
    actions_[CommandId::ModelEditorPane] = toggle;

    // Climbs from a series to its entity, so selecting any row shows that row's entity in the
    // editor.
    connect(fileView_->tree(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        while (item && item->parent())
            item = item->parent();
        if (const TalvorEntity* entity = CFileView::entityOf(item)) {
            // A government is named with an empty government part, the same form selectEntity
            // matches against.
            modelEditor_->showEntity(entity->Kind == EntityKind::Government ? EntityName{{}, entity->Name}
                                                                            : EntityName{entity->GovName, entity->Name});
        }
    });
    connect(view_, &CBrennicView::entityClicked, this, &CMainFrame::selectEntity);
    connect(commands_.get(), &DocumentCommands::modelReplaced, modelEditor_, &ModelEditor::clear);
    connect(commands_.get(), &DocumentCommands::modelEdited, this, [this] {
        modelEditor_->refreshValues();
        view_->update();
    });
}

void CMainFrame::readSettings()
{
    QSettings settings = AppSettings::open();
    const QByteArray geometry = settings.value(AppSettings::GeometryKey).toByteArray();
    // 1100 by 860 when no geometry is stored or the stored one cannot be restored.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(1100, 860);
    const QByteArray state = settings.value(AppSettings::StateKey).toByteArray();
    if (!state.isEmpty())
        restoreState(state);
    // Keeps the menu check in step with the status bar as restored.
    action(CommandId::StatusBar)->setChecked(!statusBar()->isHidden());
}

void CMainFrame::writeSettings()
{
    QSettings settings = AppSettings::open();
    settings.setValue(AppSettings::GeometryKey, saveGeometry());
    settings.setValue(AppSettings::StateKey, saveState());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // While a run is going the close is refused and the timer started once; a later close request
    // only shows that it is pending.
    if (commands_->busy() || experiments_->busy()) {
        // Kept rather than dropped, which looked as if the window did not answer.
        event->ignore();
        if (!closeWhenIdle_->isActive()) {
            statusBar()->showMessage(tr("The window closes when the run ends; Cancel ends it sooner."));
            closeWhenIdle_->start();
        }
        return;
    }
    // When maySetAside refuses, the window stays open and the settings are not written.
    if (!commands_->maySetAside()) {
        event->ignore();
        return;
    }
    // The settings are written only on a close that goes through.
    writeSettings();
    event->accept();
}

void CMainFrame::applyLook(int look)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    look_ = look;
    ApplicationLook::apply(look);
    updateLookMarks();
    AppSettings::open().setValue(AppSettings::LookKey, look);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::updateLookMarks()
{
    // Ticks the entry whose id equals look_ and unticks all others, including after a look set by
    // id from the settings.
    for (QAction* entry : lookGroup_->actions())
        entry->setChecked(entry->data().toInt() == look_);
}

void CMainFrame::refreshEntityTree()
{
    fileView_->fillEntityTree(document_);
}

bool CMainFrame::openFile(const QString& path)
{
    return commands_->openPath(path);
}

// A name with an empty government part matches only a government; any other name matches an entity
// with that government name. Example: North and Mill finds the Mill that belongs to North, not a
// government called Mill. When nothing matches, nothing changes.
void CMainFrame::selectEntity(const EntityName& name)
{
    QTreeWidget* tree = fileView_->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const TalvorEntity* entity = CFileView::entityOf(item);
        if (!entity || entity->Name != name.name ||
            (entity->Kind == EntityKind::Government) != name.government.empty() ||
            (!name.government.empty() && entity->GovName != name.government))
            continue;
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
        // Also when the item was current already, or the explorer's filter hides it.
        modelEditor_->showEntity(name);
        modelEditor_->show();
        modelEditor_->raise();
        return;
    }
}

void CMainFrame::rebuildRecentFiles()
{
    const QStringList& paths = recent_.paths();
    // The greyed placeholder appears only while no recent file is listed.
    recentPlaceholder_->setVisible(paths.isEmpty());
    for (int i = 0; i < recentActions_.size(); ++i) {
        QAction* entry = recentActions_[i];
        const bool used = i < paths.size();
        entry->setVisible(used);
        if (used)
            entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(escapeMnemonics(QDir::toNativeSeparators(paths[i]))));
    }
}

void CMainFrame::updateTitle()
{
    const QString& path = commands_->currentPath();
    // An untitled document reads "Untitled - Brennic"; trade.brn with unsaved edits reads
    // "trade.brn* - Brennic".
    const QString name = path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName();
    // The mark of unsaved edits, as the toolkit's "[*]" would draw it.
    const QString marked = commands_->hasUnsavedEdits() ? name + QLatin1Char('*') : name;
    setWindowTitle(tr("%1 - Brennic").arg(marked));
}

void CMainFrame::updateViewChecks()
{
    const bool timeGraph = view_->showsTimeGraph();
    action(CommandId::ViewEntityRelationship)->setChecked(!timeGraph);
    action(CommandId::ViewTimeGraph)->setChecked(timeGraph);
}

void CMainFrame::showAbout()
{
    CAboutDlg about(this);
    about.exec();
}

// The dialog is handed the toggles of the toolbar, the file view, the properties pane and the
// status bar.
void CMainFrame::showCustomize()
{
    CustomizeDialog dialog({toolBar_->toggleViewAction(), fileView_->toggleViewAction(),
                            propertiesPane_->toggleViewAction(), action(CommandId::StatusBar)},
                           this);
    dialog.exec();
}

void CMainFrame::printView()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QImage frame = view_->grabFramebuffer();
    QPainter painter;
    // A view never shown gives a null frame, which is reported the same way as a printer that
    // cannot be opened.
    if (frame.isNull() || !painter.begin(&printer)) {
        messages_.warn(this, tr("Brennic"), tr("The view could not be printed."));
        return;
    }
    const QRect page = painter.viewport();
    // As large as fits on the page with its proportions kept, placed at the page's top left.
    const QSize size = frame.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), size), frame);
}

void CMainFrame::cyclePane(int step)
{
    // Only visible panes are cycled through, in the order view, explorer, properties.
    const QList<QWidget*> panes{view_, fileView_->tree(), propertiesPane_->grid()};
    QList<QWidget*> shown;
    for (QWidget* pane : panes) {
        if (pane->isVisible())
            shown.append(pane);
    }
    if (shown.isEmpty())
        return;
    // With the focus in none of them the count starts from the first, so F6 goes to the second
    // shown pane.
    qsizetype at = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i]->hasFocus())
            at = i;
    }
    // Adding the count keeps the index from going negative: at 0 with step -1 among three panes,
    // (0 - 1 + 3) % 3 gives 2.
    shown[(at + step + shown.size()) % shown.size()]->setFocus(Qt::OtherFocusReason);
}
