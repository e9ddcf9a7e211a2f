#pragma once

#include "RecentFiles.h"
#include "RunOverrides.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>

class CBrennicDoc;
class CBrennicView;
class ChartPane;
class CFileView;
class CPropertiesWnd;
class DocumentCommands;
class ExperimentCommands;
class FileChooser;
class MessageBoxes;
class ModelEditor;
class MoneyFlowsPane;
class QActionGroup;
class QTimer;
class QLabel;
class QMenu;
class QToolBar;

// The main window: menu bar, the "Standard" toolbar, the status bar, the explorer pane
// on the left and the properties pane on the right around the one view. Every command
// is a QAction carrying its command identifier as data.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CBrennicDoc& document, FileChooser& files, MessageBoxes& messages, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The action of a command identifier, or null.
    QAction* action(int commandId) const;

    int look() const { return look_; }
    // Restyles the application, marks the look's entry and writes it to the settings.
    void applyLook(int look);

    // Rebuilds the explorer from the document's registries.
    void refreshEntityTree();
    // Runs Open on a path, as a recent-file entry or the command line does.
    bool openFile(const QString& path);
    // Selects the entity in the explorer and shows it in the Model Editor, as a click on
    // its square does; a name the model does not hold changes nothing.
    void selectEntity(const EntityName& entity);

    CBrennicView* view() const { return view_; }
    CFileView* fileView() const { return fileView_; }
    CPropertiesWnd* propertiesPane() const { return propertiesPane_; }
    ModelEditor* modelEditor() const { return modelEditor_; }
    ChartPane* chartPane() const { return chartPane_; }

    // What "Export Picture..." can write.
    enum class PictureSource { View, Chart };
    // Writes the view as it is on screen (PNG; at size when given and different from the
    // view's) or the chart (PNG or SVG by the name) to path. Nothing on success, else why.
    std::optional<QString> exportPicture(PictureSource source, const QString& path, QSize size = {});
    MoneyFlowsPane* moneyFlowsPane() const { return moneyFlows_; }
    QToolBar* standardToolBar() const { return toolBar_; }
    QLabel* messagePane() const { return messagePane_; }
    DocumentCommands& commands() const { return *commands_; }
    ExperimentCommands& experiments() const { return *experiments_; }
    const RecentFiles& recentFiles() const { return recent_; }

    // Lights CAP, NUM and SCRL from the lock keys' state.
    void updateLockIndicators();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createLookActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createDocks();
    void createViewMenu();
    void createModelEditor();
    void readSettings();
    void writeSettings();

    QAction* addCommand(int commandId, const QString& text, const QKeySequence& shortcut = {});
    void rebuildRecentFiles();
    void updateTitle();
    void updateViewChecks();
    void updateLookMarks();
    void showAbout();
    void showCustomize();
    void printView();
    void cyclePane(int step);
    void refreshChart();
    void chooseAndExportPicture(PictureSource preferred);

    CBrennicDoc& document_;
    MessageBoxes& messages_;
    RecentFiles recent_;
    int look_;
    std::map<int, QAction*> actions_;
    QActionGroup* lookGroup_ = nullptr;
    QList<QAction*> recentActions_;
    QAction* recentPlaceholder_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* editPopup_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QList<QLabel*> lockIndicators_;
    CBrennicView* view_ = nullptr;
    CFileView* fileView_ = nullptr;
    CPropertiesWnd* propertiesPane_ = nullptr;
    ModelEditor* modelEditor_ = nullptr;
    ChartPane* chartPane_ = nullptr;
    FileChooser& files_;
    MoneyFlowsPane* moneyFlows_ = nullptr;
    std::unique_ptr<DocumentCommands> commands_;
    std::unique_ptr<ExperimentCommands> experiments_;
    // A close asked for while a run goes on: the window closes once nothing runs.
    QTimer* closeWhenIdle_ = nullptr;
};
