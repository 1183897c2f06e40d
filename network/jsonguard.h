#ifndef JSONGUARD_H
#define JSONGUARD_H

// A look at JSON text from outside before Qt's parser gets it. Qt 5.15's
// QJsonDocument::fromJson leaks the earlier value of a key that an object
// holds twice whenever that value is an array or an object (80 bytes for
// {"a":[1],"a":[2]}, the whole array for a long one), so any peer could
// exhaust the panel's memory one request at a time; and it builds every
// value of a text before anyone can count them (350,000 arrays for a
// megabyte of [[],[],...]). No client of the panel sends a key twice: such a
// text is refused, as is one nested deeper than Qt's parser goes, one longer
// than any request, and one with more values than the caller's requests
// hold. Everything else goes to Qt unchanged and means what it always meant.
//
// Keys are compared as Qt's parser reads them, so that a text is called
// duplicated exactly when Qt's object would hold fewer keys than the text
// names: escapes decoded, a byte-order mark kept wherever it stands, and a
// backslash before any other byte taken as that byte's char value (negative
// where char is signed, which Qt then stores as two UTF-16 units).
//
// The check is one pass over the bytes with one key set per open object;
// it does not validate: a text it lets through may still be no JSON, which
// Qt then says, and a key that Qt can't read (bad UTF-8, a short \u escape)
// is left for Qt to refuse.

#include <QByteArray>

class JsonGuard
{
public:
    enum class Verdict { Accepted, DuplicateKey, TooDeep, TooLong, TooManyValues };

    // Qt's parser refuses more nesting than this, so the bound changes the
    // meaning of no text.
    static constexpr int kMaxDepth = 1024;
    // A LAN frame holds at most 1 MiB, and no request comes near it.
    static constexpr int kMaxBytes = 1024 * 1024;

    // maxValues bounds the values of the whole text: every element of every
    // array and every member of every object counts once.
    static Verdict check(const QByteArray &text, int maxValues);
    // "duplicated key" and the like, for the log.
    static const char *reason(Verdict verdict);
};

#endif // JSONGUARD_H
