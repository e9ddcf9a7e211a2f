#include "DocumentCommands.h"

#include "CBrennicDoc.h"
#include "CFileView.h"
#include "FileChooser.h"
#include "LoadProgress.h"
#include "MessageBoxes.h"
#include "ModelText.h"
#include "RecentFiles.h"
#include "ShellLoadObserver.h"

#include <QDir>
#include <QFile>

#include <exception>

namespace {

// Paths reach the document in the file system's own encoding, so names beyond ASCII
// still name the file the user chose.
std::string narrow(const QString& path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// The document's messages name the file first; the box names it already.
QString reasonFor(const QString& path, const std::string& message)
{
    const std::string prefix = narrow(path) + ": ";
    return displayText(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message);
}

class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

}

DocumentCommands::DocumentCommands(CBrennicDoc& document, QWidget& window, FileChooser& files,
                                   MessageBoxes& messages, CFileView& explorer, RecentFiles& recent)
    : document_(document), window_(window), files_(files), messages_(messages), explorer_(explorer), recent_(recent)
{
}

void DocumentCommands::reportFailure(const QString& text)
{
    messages_.warn(&window_, tr("Brennic"), text);
}

void DocumentCommands::newDocument()
{
    if (busy_)
        return;
    explorer_.clear();
    document_.onNewDocument();
    document_.PathName.clear();
    currentPath_.clear();
    emit documentChanged();
}

void DocumentCommands::open()
{
    if (busy_)
        return;
    const QString path = files_.openFile(&window_, {tr("Open"), {tr("Xml (*.xml)"), tr("*.* (*)")}, QStringLiteral("xml")});
    if (!path.isEmpty())
        openPath(path);
}

bool DocumentCommands::openPath(const QString& path)
{
    if (busy_)
        return false;
    CBrennicDoc::OpenOutcome outcome;
    bool accepted = false;
    {
        BusyScope busy(busy_);
        // The tree must not point into registries that the load is about to replace.
        explorer_.clear();
        ShellLoadObserver observer(&window_, messages_, [this] { explorer_.fillEntityTree(document_); });
        try {
            outcome = document_.open(narrow(path), &observer);
        } catch (const std::exception& error) {
            outcome = {false, std::string(CBrennicDoc::LoadErrorText) + "\n" + error.what()};
        }
        accepted = observer.accepted();
    }
    if (!outcome.ok || !accepted)
        explorer_.fillEntityTree(document_);
    if (!outcome.ok) {
        const QString reason = outcome.message.empty() ? tr("The file could not be read.") : reasonFor(path, outcome.message);
        reportFailure(tr("Could not open %1.\n%2").arg(QDir::toNativeSeparators(path), reason));
        emit documentChanged();
        return false;
    }
    currentPath_ = QDir::cleanPath(path);
    recent_.add(currentPath_);
    emit documentChanged();
    return true;
}

QString DocumentCommands::chooseSavePath(const QString& caption, const QString& filter, const QString& suffix)
{
    if (busy_)
        return {};
    return files_.saveFile(&window_, {caption, {filter}, suffix});
}

void DocumentCommands::save()
{
    const QString path = chooseSavePath(tr("Save As"), tr("XML (*.xml)"), QStringLiteral("xml"));
    if (path.isEmpty())
        return;
    if (const auto error = document_.save(narrow(path)))
        reportFailure(tr("Could not save %1.\n%2").arg(QDir::toNativeSeparators(path), reasonFor(path, *error)));
    else
        emit statusMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
}

void DocumentCommands::saveModelAs()
{
    const QString path = chooseSavePath(tr("Save Model As"), tr("XML (*.xml)"), QStringLiteral("xml"));
    if (path.isEmpty())
        return;
    if (const auto error = document_.saveModel(narrow(path))) {
        reportFailure(tr("Could not save %1.\n%2").arg(QDir::toNativeSeparators(path), reasonFor(path, *error)));
        return;
    }
    currentPath_ = QDir::cleanPath(path);
    document_.PathName = narrow(path);
    recent_.add(currentPath_);
    emit statusMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
    emit documentChanged();
}

void DocumentCommands::exportCsv()
{
    const QString path = chooseSavePath(tr("Export CSV"), tr("CSV (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    if (const auto error = document_.exportCsv(narrow(path)))
        reportFailure(tr("Could not export %1.\n%2").arg(QDir::toNativeSeparators(path), reasonFor(path, *error)));
    else
        emit statusMessage(tr("Exported %1").arg(QDir::toNativeSeparators(path)));
}

void DocumentCommands::calculate()
{
    if (busy_)
        return;
    {
        BusyScope busy(busy_);
        LoadProgress progress(&window_, tr("Calculating"));
        document_.progress = [&progress](int32_t period, int32_t count) { progress.periodSimulated(period, count); };
        try {
            document_.calculate();
        } catch (const std::exception& error) {
            document_.progress = nullptr;
            reportFailure(tr("The simulation stopped.\n%1").arg(QString::fromLocal8Bit(error.what())));
        }
        document_.progress = nullptr;
    }
    emit documentChanged();
}
