#include "network/jsonguard.h"

#include <QSet>
#include <QString>

#include <vector>

namespace {

// The key as Qt compares it: UTF-16 after the escapes. A bad escape is kept
// as it stands; Qt refuses that text anyway.
QString decodeKey(const char *begin, const char *end)
{
    QString key;
    const char *run = begin;
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\\')
            continue;
        key += QString::fromUtf8(run, int(p - run));
        if (p + 1 >= end)
            return key + QLatin1Char('\\');
        const char e = p[1];
        bool hex = false;
        const ushort unicode =
                e == 'u' && end - p >= 6 ? QString::fromLatin1(p + 2, 4).toUShort(&hex, 16) : 0;
        switch (e) {
        case 'b': key += QLatin1Char('\b'); break;
        case 'f': key += QLatin1Char('\f'); break;
        case 'n': key += QLatin1Char('\n'); break;
        case 'r': key += QLatin1Char('\r'); break;
        case 't': key += QLatin1Char('\t'); break;
        case 'u':
            if (hex) {
                key += QChar(unicode);
                p += 4;
                break;
            }
            key += QLatin1String("\\u");
            break;
        default: key += QLatin1Char(e); break; // '"', '\\', '/' and bad ones
        }
        ++p;
        run = p + 1;
    }
    return key + QString::fromUtf8(run, int(end - run));
}

struct Container
{
    bool object;
    bool keyNext; // in an object: the next string is a key
    QSet<QString> keys;
};

} // namespace

JsonGuard::Verdict JsonGuard::check(const QByteArray &text)
{
    if (text.size() > kMaxBytes)
        return Verdict::TooLong;
    std::vector<Container> open;
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        switch (c) {
        case '{':
        case '[':
            if (int(open.size()) >= kMaxDepth)
                return Verdict::TooDeep;
            open.push_back(Container{c == '{', c == '{', {}});
            break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            break;
        case ',':
            if (!open.empty() && open.back().object)
                open.back().keyNext = true;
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
                const int known = object.keys.size();
                object.keys.insert(decodeKey(begin, p));
                if (object.keys.size() == known)
                    return Verdict::DuplicateKey;
            }
            if (p < end)
                ++p; // the closing quote
            break;
        }
        default:
            break;
        }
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
    }
    return "";
}
