/*
 * Turns model bytes and numbers into text the panes can show and edit.
 */
#include "ModelText.h"

#include <QByteArrayView>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>

QString displayText(const std::string& bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(view);
}

QString editableNumber(double value)
{
    const double size = std::fabs(value);
    // Example: 0.00005 is below 1e-4, so it takes 'g' and reads "5e-05"; 1000000 stays fixed as
    // "1000000".
    const bool fixed = size == 0 || (size >= 1e-4 && size < 1e15);
    return QString::number(value, fixed ? 'f' : 'g', QLocale::FloatingPointShortest);
}
