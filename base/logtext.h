#ifndef LOGTEXT_H
#define LOGTEXT_H

// A payload as a log line shows it. Whatever a peer sends may be megabytes
// long, and the panel logs to flash: a text of up to kLogTextChars
// characters stands as it is, a longer one is cut to its first kLogTextChars
// characters followed by "... (N chars)" with its whole length.
//
//   qDebug().noquote() << QStringLiteral("parse jsonData : ") + logText(body);

#include <QByteArray>
#include <QString>

constexpr int kLogTextChars = 200;

namespace logtext_detail {

// The first kLogTextChars characters of the text and the whole length. A cut
// between the two halves of a surrogate pair would leave half a character;
// it stops before it.
inline QString cut(const QString &text, int length, const char *unit)
{
    int keep = qMin(kLogTextChars, text.size());
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("... (%1 %2)").arg(length).arg(QLatin1String(unit));
}

} // namespace logtext_detail

inline QString logText(const QString &text)
{
    if (text.size() <= kLogTextChars)
        return text;
    return logtext_detail::cut(text, text.size(), "chars");
}

// Bytes are shown as UTF-8 text; only the head that can show is decoded.
inline QString logText(const QByteArray &bytes)
{
    // A character takes at most 4 UTF-8 bytes, so longer bytes hold more
    // characters than the cut keeps.
    const int head = 4 * (kLogTextChars + 1);
    if (bytes.size() <= head)
        return logText(QString::fromUtf8(bytes));
    return logtext_detail::cut(QString::fromUtf8(bytes.constData(), head), bytes.size(), "bytes");
}

#endif // LOGTEXT_H
