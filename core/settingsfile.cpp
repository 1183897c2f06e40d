#include "core/settingsfile.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kIndent = 4;

// A settings file is a few kilobytes, three levels deep. The document
// reader and writer descend into nested elements by recursion, so a file
// beyond these limits is refused before it is parsed.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr int kMaxDepth = 32;

// Why the bytes are no text in their encoding that a save could write back
// unchanged, or an empty text when they are: the encoding is the declared
// one, else UTF-8 or the one a byte-order mark names.
QString encodingRefusal(const QByteArray &bytes, const QString &declared)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec *codec = declared.isEmpty() ? QTextCodec::codecForUtfText(bytes, utf8)
                                           : QTextCodec::codecForName(declared.toLatin1());
    if (codec == nullptr)
        return QStringLiteral("its encoding ") + declared + QStringLiteral(" is unknown");
    // Invalid bytes decode to replacement characters, which encode back as
    // something else; some codecs don't count them as invalid.
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0
        || codec->toUnicode(codec->fromUnicode(text)) != text)
        return QStringLiteral("it holds bytes that are no ") + QLatin1String(codec->name());
    return QString();
}

// Why the bytes can't be taken as a settings file, or an empty text when
// they can: too large, nested too deep, entity declarations (a few lines of
// them expand into gigabytes), bytes that aren't valid in the file's
// encoding, or whatever else the stream reader can't read. Reads without
// recursion, so nothing of it can overflow the stack.
QString fileRefusal(const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileBytes)
        return QStringLiteral("it is larger than %1 bytes").arg(kMaxFileBytes);
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false); // as the document reader
    QString declared;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            declared = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty()
                || reader.text().contains(QLatin1String("<!ENTITY")))
                return QStringLiteral("it declares entities");
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return QStringLiteral("it is nested deeper than %1 levels").arg(kMaxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return reader.errorString();
        default:
            break;
        }
    }
    return encodingRefusal(bytes, declared);
}

// The codec named by the XML declaration; null means UTF-8.
QTextCodec *declaredCodec(const QDomDocument &document)
{
    const QDomProcessingInstruction declaration = document.firstChild().toProcessingInstruction();
    if (declaration.isNull() || declaration.target() != QLatin1String("xml"))
        return nullptr;
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*(['\"])([^'\"]+)\\1"));
    const QRegularExpressionMatch match = encoding.match(declaration.data());
    if (!match.hasMatch())
        return nullptr;
    return QTextCodec::codecForName(match.captured(2).toLatin1());
}

// Parses a settings file that passes the checks above.
bool parseSettings(const QByteArray &bytes, QDomDocument *document, QString *why)
{
    *why = fileRefusal(bytes);
    return why->isEmpty() && document->setContent(bytes);
}

// The document as saveConfig writes it: indented, in the declared encoding.
QByteArray serialize(const QDomDocument &document)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    document.save(stream, kIndent); // the codec comes from the declaration
    stream.flush();
    return text;
}

// An empty text node is written as nothing and so reads back as none.
QDomNode keptNode(QDomNode node)
{
    while (!node.isNull() && node.isText() && node.nodeValue().isEmpty())
        node = node.nextSibling();
    return node;
}

bool sameNode(const QDomNode &a, const QDomNode &b)
{
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName()
        || a.nodeValue() != b.nodeValue())
        return false;
    const QDomNamedNodeMap attributesA = a.attributes();
    const QDomNamedNodeMap attributesB = b.attributes();
    if (attributesA.count() != attributesB.count())
        return false;
    for (int i = 0; i < attributesA.count(); ++i) {
        const QDomNode attribute = attributesA.item(i);
        const QDomNode other = attributesB.namedItem(attribute.nodeName());
        if (other.isNull() || other.nodeValue() != attribute.nodeValue())
            return false;
    }
    return true;
}

// True when the two trees hold the same nodes with the same names, values
// and attributes. Walks both side by side without recursion.
bool sameTree(const QDomNode &rootA, const QDomNode &rootB)
{
    QDomNode parentA = rootA;
    QDomNode parentB = rootB;
    QDomNode a = keptNode(rootA.firstChild());
    QDomNode b = keptNode(rootB.firstChild());
    for (;;) {
        if (a.isNull() != b.isNull())
            return false;
        if (a.isNull()) {
            if (parentA == rootA)
                return true;
            a = keptNode(parentA.nextSibling());
            b = keptNode(parentB.nextSibling());
            parentA = parentA.parentNode();
            parentB = parentB.parentNode();
            continue;
        }
        if (!sameNode(a, b))
            return false;
        // A document type is compared by its name; what it declares is
        // written out by the document, not kept as children.
        if (a.isDocumentType()) {
            a = keptNode(a.nextSibling());
            b = keptNode(b.nextSibling());
            continue;
        }
        parentA = a;
        parentB = b;
        a = keptNode(a.firstChild());
        b = keptNode(b.firstChild());
    }
}

// What the next start makes of the document once a save has written it:
// the text a save writes goes to *text; *why says why a refused text is.
enum class Reread { Same, Refused, Changed };
Reread rereadAfterSave(const QDomDocument &document, QByteArray *text, QString *why)
{
    *text = serialize(document);
    QDomDocument back;
    if (!parseSettings(*text, &back, why))
        return why->isEmpty() ? Reread::Changed : Reread::Refused;
    return sameTree(document, back) ? Reread::Same : Reread::Changed;
}

// XML 1.0 allows tab, line feed, carriage return and everything from blank
// upwards except lone surrogates and U+FFFE / U+FFFF.
bool isXmlChar(uint cp)
{
    if (cp < 0x20)
        return cp == 0x9 || cp == 0xA || cp == 0xD;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// The reader drops text made only of white space as layout, and it counts
// every Unicode blank (no-break space, ideographic space, line separator,
// next line ...) as white space, not only the four of XML.
bool isDroppedAsBlank(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The file a save actually writes: the settings file's name, or where a
// symbolic link of that name points, so that a linked file stays linked.
QString savedPath(const QString &filePath)
{
    QFileInfo file(filePath);
    for (int depth = 0; depth < 32 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? filePath : file.absoluteFilePath();
}

// A save writes its new file under this name beside the settings file and
// renames it into place once it is complete and on disk. A save cut short
// by a kill or a power cut leaves it behind, codes and network key
// included. It is hidden and says what it is: no one names a copy of the
// settings so, and the next start removes it and nothing else, however much
// a copy someone made looks like a leftover.
QString unfinishedSavePath(const QString &filePath)
{
    const QFileInfo file(savedPath(filePath));
    return file.absoluteDir().filePath(QLatin1Char('.') + file.fileName()
                                       + QStringLiteral(".unfinished-save"));
}

void removeUnfinishedSave(const QString &filePath)
{
    const QString path = unfinishedSavePath(filePath);
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (QFile::remove(path))
        qDebug().noquote() << QStringLiteral("Removed an unfinished save: ")
                + QFileInfo(path).fileName();
}

bool writeAll(int fd, const QByteArray &text)
{
    const char *data = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// The rename only lasts a power cut once the folder itself is on disk.
void syncFolder(const QString &filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

SettingsFile::SettingsFile(const QString &fileName)
    : mFileName(fileName)
{
}

bool SettingsFile::load(QDomDocument *document)
{
    removeUnfinishedSave(mFileName);
    QFile file(mFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("Error opening file...") + mFileName;
        return false;
    }
    // One byte past the limit is enough to know the file is too large.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    file.close();
    QString why;
    if (!parseSettings(bytes, document, &why)) {
        if (!why.isEmpty())
            qDebug().noquote() << QStringLiteral("Settings file refused: ") + why;
        qDebug() << "Failed to load document...";
        document->clear();
        return false;
    }
    mCodec = declaredCodec(*document);
    return true;
}

bool SettingsFile::canHold(const QString &text) const
{
    bool held = true;
    for (int i = 0; i < text.size() && held; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The writer falls back on a character reference for each UTF-16
            // unit, which XML doesn't allow for the halves of a pair: a
            // character beyond them must be in the encoding itself.
            const QString pair = text.mid(i, 2);
            held = mCodec == nullptr || mCodec->toUnicode(mCodec->fromUnicode(pair)) == pair;
            ++i;
        } else {
            held = isXmlChar(c.unicode());
        }
    }
    return held;
}

QDomNode SettingsFile::valueNode(QDomDocument &document, const QString &text)
{
    // Blank text goes into a CDATA section, where the reader keeps it.
    if (isDroppedAsBlank(text))
        return document.createCDATASection(text);
    return document.createTextNode(text);
}

bool SettingsFile::readsBackSame(const QDomDocument &document)
{
    QByteArray text;
    QString why;
    return rereadAfterSave(document, &text, &why) == Reread::Same;
}

bool SettingsFile::carries(const QDomDocument &document, const QDomElement &element)
{
    QDomDocument probe;
    const QDomNode declaration = document.firstChild();
    if (declaration.isProcessingInstruction())
        probe.appendChild(probe.importNode(declaration, false));
    probe.appendChild(probe.importNode(element, true));
    return readsBackSame(probe);
}

bool SettingsFile::textToSave(const QDomDocument &document, QByteArray *text)
{
    // A file that the next start can't load, or loads as something else,
    // would lose the settings: it is never written.
    QString why;
    switch (rereadAfterSave(document, text, &why)) {
    case Reread::Same:
        return true;
    case Reread::Refused:
        qDebug().noquote()
            << QStringLiteral("Settings not saved: the next start would refuse the file: ") + why;
        return false;
    case Reread::Changed:
        qDebug() << "Settings not saved: the file would not read back as written";
        return false;
    }
    return false;
}

int SettingsFile::write(const QByteArray &text) const
{
    const QString target = savedPath(mFileName);
    const QByteArray temporary = QFile::encodeName(unfinishedSavePath(mFileName));
    // What a save cut short left goes first; the new file is made afresh,
    // never through a link, and holds the codes and the Wi-Fi key: owner
    // only, before any byte.
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    bool written = fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, text)
        && ::fsync(fd) == 0;
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written
        || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        if (fd >= 0)
            ::unlink(temporary.constData());
        qDebug().noquote() << QStringLiteral("Error saving file...") + mFileName;
        return -1;
    }
    syncFolder(target);
    return 0;
}
