#pragma once

#include <QDockWidget>

#include <cstddef>
#include <memory>

class CBrennicDoc;
class CBrennicView;
class DocumentCommands;
class FileChooser;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTableWidget;
struct FlowTable;

// The "Money Flows" pane: one economy's transaction-flow matrix for one period, with its
// row and column sums, the change of each sector's money and the balance row; a cell whose
// identity fails is highlighted. The period follows the pointer over the time graph, or
// the slider. Copy puts the matrix on the clipboard; Export writes it as CSV.
class MoneyFlowsPane : public QDockWidget {
    Q_OBJECT
public:
    MoneyFlowsPane(CBrennicDoc& document, const DocumentCommands& commands, CBrennicView& view, FileChooser& files,
                   MessageBoxes& messages, QWidget* parent = nullptr);
    ~MoneyFlowsPane() override;

    // The model or its run changed: economies and periods are read again.
    void refresh();
    void showPeriod(int period);
    void showEconomy(const QString& name);
    int period() const;
    QString economy() const;

    void copy() const;
    void exportCsv();

    QTableWidget* table() const { return table_; }
    QComboBox* economies() const { return economies_; }
    QSlider* periodSlider() const { return slider_; }
    QCheckBox* followPointer() const { return follow_; }
    QLabel* title() const { return title_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Reads the shown matrix from the run, unless the document is busy. Nothing of the
    // model is kept between reads, so a model replaced meanwhile leaves nothing dangling.
    std::unique_ptr<FlowTable> currentTable(std::size_t* unrecovered = nullptr, std::size_t* merged = nullptr) const;
    void fill();
    bool readable() const;

    CBrennicDoc& document_;
    const DocumentCommands& commands_;
    CBrennicView& view_;
    FileChooser& files_;
    MessageBoxes& messages_;
    bool stale_ = true;
    QComboBox* economies_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* periodLabel_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QLabel* title_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* note_ = nullptr;
};
