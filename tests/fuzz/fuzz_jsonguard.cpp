// Random bytes as JSON text, through the guard and through Qt's parser.
// Whenever Qt reads the text, the guard must have called it duplicated only
// if Qt's objects keep fewer keys than the text names, and accepted it only
// if they keep them all.

#include "network/jsonguard.h"

#include <sanitizer/lsan_interface.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Object members Qt keeps.
int members(const QJsonValue &value)
{
    int count = 0;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            count += members(element);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            count += 1 + members(it.value());
    }
    return count;
}

// Object members the text names: its colons outside strings, in a text Qt
// reads.
int namedMembers(const QByteArray &text)
{
    int colons = 0;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString && c == '\\')
            ++i;
        else if (c == '"')
            inString = !inString;
        else if (!inString && c == ':')
            ++colons;
    }
    return colons;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const JsonGuard::Verdict verdict = JsonGuard::check(text);
    // Qt leaks the earlier value of a key given twice, which is what the
    // guard is for; here Qt must see such texts too.
    __lsan::ScopedDisabler qtLeaks;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isNull())
        return 0;

    const bool merged =
            members(document.isArray() ? QJsonValue(document.array())
                                       : QJsonValue(document.object()))
            < namedMembers(text);
    switch (verdict) {
    case JsonGuard::Verdict::Accepted:
        check(!merged);
        break;
    case JsonGuard::Verdict::DuplicateKey:
        check(merged);
        break;
    case JsonGuard::Verdict::TooDeep:
    case JsonGuard::Verdict::TooLong:
        // Qt reads no such text.
        check(false);
        break;
    }
    return 0;
}
