#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

// "config.xml" on disk, kept safe for the settings store. A file is taken
// only when it is small, shallow, declares no entities and is valid text in
// its own encoding, so a hostile file can neither exhaust the panel nor be
// read as something it is not. A document is written only when the next
// start would read it back as the same document, and the new file replaces
// the old one whole, on disk and readable by its owner only, since it holds
// the codes and the Wi-Fi key. What the settings mean (sections, keys,
// timers) is ReadWriteConfig's; this class knows nothing of them.
//
// Threads: the store calls it from the thread that holds its lock. The
// object keeps only the file name and the encoding found by load, which the
// store's constructor calls before anything else can reach the store.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class QTextCodec;

class SettingsFile
{
public:
    explicit SettingsFile(const QString &fileName);
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    const QString &fileName() const { return mFileName; }

    // Removes what a save cut short left behind, then reads the file into
    // *document. A file that can't be opened, is refused or isn't
    // well-formed logs why and leaves the document empty: false.
    bool load(QDomDocument *document);

    // True when every character of the text is one XML allows and, beyond
    // the Basic Multilingual Plane, one the file's encoding holds. What the
    // writer makes of the rest shows only on the whole document:
    // readsBackSame.
    bool canHold(const QString &text) const;

    // The node that carries a value so that it reads back as given.
    static QDomNode valueNode(QDomDocument &document, const QString &text);

    // True when the document, written as a save writes it, reads back the
    // same at the next start.
    static bool readsBackSame(const QDomDocument &document);
    // The same for one element written alone under the document's own
    // declaration.
    static bool carries(const QDomDocument &document, const QDomElement &element);

    // The text a save writes for the document, in *text. False, with a log
    // line, when the next start would refuse it or read it as something else.
    static bool textToSave(const QDomDocument &document, QByteArray *text);

    // Puts the text in place of the file: the old file stays whole until the
    // new one is complete and on disk. The new one is written under a name
    // of the panel's own beside it, the only name load removes. 0 written,
    // -1 not (logged).
    int write(const QByteArray &text) const;

private:
    const QString mFileName;
    QTextCodec *mCodec = nullptr; // the declared encoding; null means UTF-8
};

#endif // SETTINGSFILE_H
