#include "network/jsonguard.h"

#include <QSet>
#include <QString>

#include <vector>

namespace {

void appendCodePoint(QString &key, uint ch)
{
    // Also for the char value of a byte over 0x7F after a backslash, which
    // is far above U+10FFFF where char is signed: Qt splits it the same way.
    if (QChar::requiresSurrogates(ch)) {
        key += QChar(QChar::highSurrogate(ch));
        key += QChar(QChar::lowSurrogate(ch));
    } else {
        key += QChar(ushort(ch));
    }
}

// One UTF-8 sequence as Qt's parser takes it: the shortest form of a code
// point up to U+10FFFF that is no surrogate. Anything else makes Qt refuse
// the whole text.
bool readUtf8(const char *&p, const char *end, uint &ch)
{
    const uchar lead = uchar(*p);
    int extra = 0;
    uint least = 0;
    if (lead < 0x80) {
        ch = lead;
        ++p;
        return true;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        ch = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        ch = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        ch = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (end - p <= extra)
        return false;
    for (int i = 1; i <= extra; ++i) {
        const uchar next = uchar(p[i]);
        if ((next & 0xC0) != 0x80)
            return false;
        ch = (ch << 6) | (next & 0x3F);
    }
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return false;
    p += 1 + extra;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The key between the quotes as Qt's object holds it, in UTF-16. False for
// a key that Qt refuses (and with it the whole text).
bool decodeKey(const char *p, const char *end, QString &key)
{
    key.clear();
    while (p < end) {
        uint ch = 0;
        if (*p != '\\') {
            if (!readUtf8(p, end, ch))
                return false;
            appendCodePoint(key, ch);
            continue;
        }
        if (end - p < 2)
            return false;
        const char e = p[1];
        p += 2;
        switch (e) {
        case 'b': ch = '\b'; break;
        case 'f': ch = '\f'; break;
        case 'n': ch = '\n'; break;
        case 'r': ch = '\r'; break;
        case 't': ch = '\t'; break;
        case 'u':
            if (end - p < 4)
                return false;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(*p++);
                if (digit < 0)
                    return false;
                ch = (ch << 4) | uint(digit);
            }
            break;
        default:
            // '"', '\\', '/' and any other byte alike: its char value.
            ch = uint(int(e));
            break;
        }
        appendCodePoint(key, ch);
    }
    return true;
}

struct Container
{
    bool object;
    bool keyNext;     // in an object: the next string is a key
    bool noElement;   // in an array: nothing seen yet
    QSet<QString> keys;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

JsonGuard::Verdict JsonGuard::check(const QByteArray &text, int maxValues)
{
    if (text.size() > kMaxBytes)
        return Verdict::TooLong;
    std::vector<Container> open;
    int values = 0;
    QString key;
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        // An array's first element; the others follow a comma.
        if (!open.empty() && open.back().noElement && c != ']' && !isSpace(c)) {
            open.back().noElement = false;
            ++values;
        }
        switch (c) {
        case '{':
        case '[':
            if (int(open.size()) >= kMaxDepth)
                return Verdict::TooDeep;
            open.push_back(Container{c == '{', c == '{', c == '[', {}});
            break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            break;
        case ',':
            if (!open.empty()) {
                if (open.back().object)
                    open.back().keyNext = true;
                else
                    ++values;
            }
            break;
        case ':':
            if (!open.empty() && open.back().object)
                ++values;
            break;
        case '"': {
            const char *const begin = p;
            bool escaped = false;
            while (p < end && (escaped || *p != '"')) {
                escaped = !escaped && *p == '\\';
                ++p;
            }
            if (!open.empty() && open.back().keyNext) {
                Container &object = open.back();
                object.keyNext = false;
                if (decodeKey(begin, p, key)) {
                    const int known = object.keys.size();
                    object.keys.insert(key);
                    if (object.keys.size() == known)
                        return Verdict::DuplicateKey;
                }
            }
            if (p < end)
                ++p; // the closing quote
            break;
        }
        default:
            break;
        }
        if (values > maxValues)
            return Verdict::TooManyValues;
    }
    return Verdict::Accepted;
}

const char *JsonGuard::reason(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted:
        return "accepted";
    case Verdict::DuplicateKey:
        return "duplicated key";
    case Verdict::TooDeep:
        return "nested too deep";
    case Verdict::TooLong:
        return "too long";
    case Verdict::TooManyValues:
        return "too many values";
    }
    return "";
}
