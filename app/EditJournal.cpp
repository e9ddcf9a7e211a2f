/*
 * Keeps the unsaved start values of one model in a text file under folder(), named by the SHA-1
 * hex of the model's whole path and guarded by a lock file of the same name ending .lock. keep()
 * takes the lock the first time it writes for a model, then replaces the file atomically through
 * QSaveFile; takeOver() takes the lock of a file no running window holds, reads it back and
 * compares its recorded size and modification time with the model's. drop() removes the file and
 * release() leaves it, and both let go of the lock.
 */
#include "EditJournal.h"

#include "FileChooser.h"
#include "ModelAddress.h"
#include "NumberFormat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QLatin1String Heading("Brennic unsaved edits");

QString& chosenFolder()
{
    // Empty until setFolder() is called, meaning the application-data folder.
    static QString folder;
    return folder;
}

// One file per model, named after its whole path.
QString journalPath(const QString& modelPath, const char* suffix)
{
    // 40 hex characters of the UTF-8 path, so different spellings of one path would name different
    // files.
    const QByteArray key = QCryptographicHash::hash(modelPath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(EditJournal::folder()).filePath(QString::fromLatin1(key) + QLatin1String(suffix));
}

QString journalFile(const QString& modelPath)
{
    return journalPath(modelPath, ".edits");
}

}  // namespace

EditJournal::EditJournal() = default;

EditJournal::~EditJournal() = default;

QString EditJournal::folder()
{
    if (!chosenFolder().isEmpty())
        return chosenFolder();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("unsaved-edits"));
}

void EditJournal::setFolder(const QString& folder)
{
    chosenFolder() = folder;
}

bool EditJournal::lockFor(const QString& modelPath)
{
    // Any lock already held is let go first, so a journal holds at most one.
    release();
    if (!QDir().mkpath(folder()))
        return false;
    auto lock = std::make_unique<QLockFile>(journalPath(modelPath, ".lock"));
    // Only a lock whose process is gone is stale; a window may hold its edits for days.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    lock_ = std::move(lock);
    model_ = modelPath;
    const QFileInfo model(modelPath);
    // The model's size and time as of taking the lock, written into the journal and compared by
    // takeOver().
    modelSize_ = model.size();
    modelModified_ = model.lastModified();
    return true;
}

std::optional<QString> EditJournal::keep(const QString& path, const std::vector<StartValue>& values)
{
    const QString modelPath = wholePath(path);
    // The lock is taken only when the model differs from the one already held.
    if (model_ != modelPath && !lockFor(modelPath))
        return QObject::tr("another window holds unsaved edits of this model, or %1 cannot be written")
            .arg(QDir::toNativeSeparators(folder()));
    // Format: the heading, then model=, size=, modified= in milliseconds since the epoch, then one
    // set=ADDRESS=VALUE line per value.
    std::string text = std::string(Heading.data(), Heading.size()) + '\n';
    text += "model=" + modelPath.toStdString() + '\n';
    text += "size=" + std::to_string(modelSize_) + '\n';
    text += "modified=" + std::to_string(modelModified_.toMSecsSinceEpoch()) + '\n';
    for (const StartValue& value : values)
        text += "set=" + formatAddress(value) + '=' + formatShortest(value.value) + '\n';

    QSaveFile file(journalFile(modelPath));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit())
        return file.errorString();
    return std::nullopt;
}

void EditJournal::drop()
{
    // The file is removed only while this journal holds the lock, so a journal without one deletes
    // nothing.
    if (lock_)
        QFile::remove(journalFile(model_));
    release();
}

void EditJournal::release()
{
    lock_.reset();
    model_.clear();
}

std::optional<EditJournal::LeftBehind> EditJournal::takeOver(const QString& path)
{
    const QString modelPath = wholePath(path);
    // This window's own edits of the model are not left behind.
    if (model_ == modelPath || !QFileInfo::exists(journalFile(modelPath)))
        return std::nullopt;
    if (!lockFor(modelPath))
        return std::nullopt;
    QFile file(journalFile(modelPath));
    if (!file.open(QIODevice::ReadOnly)) {
        release();
        return std::nullopt;
    }
    // Bounded: a model's edits are a few lines; anything far larger is not such a file.
    const QList<QByteArray> lines = file.read(std::int64_t{16} << 20).split('\n');
    // Needs the heading and the exact model line; otherwise the file is left in place and its lock
    // let go.
    if (lines.size() < 4 || lines[0] != Heading.data() || lines[1] != "model=" + modelPath.toUtf8()) {
        release();
        return std::nullopt;
    }
    LeftBehind left;
    // Differences in either line mark the edits as made on another version of the model file.
    left.modelChanged = lines[2] != "size=" + QByteArray::number(modelSize_) ||
                        lines[3] != "modified=" + QByteArray::number(modelModified_.toMSecsSinceEpoch());
    for (qsizetype k = 4; k < lines.size(); ++k) {
        const QByteArray& line = lines[k];
        if (line.isEmpty())
            continue;
        // A line without set= becomes an empty string, which counts as unreadable even if it would
        // parse.
        const std::string set = line.startsWith("set=") ? line.mid(4).toStdString() : std::string();
        const auto parsed = parseAssignment(set);
        if (const StartValue* value = std::get_if<StartValue>(&parsed); value && !set.empty())
            left.values.push_back(*value);
        else
            left.unreadable << QString::fromUtf8(line.left(200));
    }
    // A file with only its header holds nothing to offer and is removed.
    if (left.values.empty() && left.unreadable.isEmpty()) {
        drop();
        return std::nullopt;
    }
    return left;
}
