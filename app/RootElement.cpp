/*
 * Reads at most the first 1,048,576 bytes of a regular, non-empty file and returns the name of the
 * first tag that opens an element. Whitespace is skipped, and comments, processing instructions
 * and declarations are jumped past by searching for their closing marker. Any other byte before a
 * tag, an unclosed construct or running out of bytes gives an empty string.
 */
#include "RootElement.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

QString rootElementOf(const QString& path)
{
    constexpr qint64 MaxProbeBytes = 1 << 20;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(MaxProbeBytes);
    // As leniently as the model reader: a comment holding "--" does not hide the root.
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c != '<')
            return {};
        const QByteArray close = bytes.mid(at, 4) == "<!--" ? QByteArray("-->")
                                 : bytes.mid(at, 2) == "<?" ? QByteArray("?>")
                                 : bytes.mid(at, 2) == "<!" ? QByteArray(">")
                                                            : QByteArray();
        if (!close.isEmpty()) {
            const qsizetype end = bytes.indexOf(close, at + 2);
            if (end < 0)
                return {};
            at = end + close.size();
            continue;
        }
        qsizetype end = at + 1;
        // The name ends at whitespace, '/' or '>', so "<Root/>" gives Root.
        while (end < bytes.size() && !QByteArrayView(" \t\r\n/>").contains(bytes[end]))
            ++end;
        return QString::fromUtf8(bytes.mid(at + 1, end - at - 1));
    }
    return {};
}
