// Random bytes as JSON text, through the guard and through Qt's parser.
// Whenever Qt reads the text, the guard must have called it duplicated only
// if Qt's objects keep fewer keys than the text names, accepted it only if
// they keep them all and the text names no more values than the bound, and
// too full only if it names more. The first byte sets a small bound, so that
// short texts reach it.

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

struct Counts
{
    int members = 0;  // object members Qt keeps
    int elements = 0; // array elements
};

void count(const QJsonValue &value, Counts &counts)
{
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            ++counts.elements;
            count(element, counts);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            ++counts.members;
            count(it.value(), counts);
        }
    }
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
    if (size < 1)
        return 0;
    const int bound = data[0] % 64;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const JsonGuard::Verdict verdict = JsonGuard::check(text, bound);
    // Qt leaks the earlier value of a key given twice, which is what the
    // guard is for; here Qt must see such texts too.
    __lsan::ScopedDisabler qtLeaks;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isNull())
        return 0;

    Counts counts;
    count(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
          counts);
    const int named = namedMembers(text);
    const bool merged = counts.members < named;
    switch (verdict) {
    case JsonGuard::Verdict::Accepted:
        check(!merged && counts.members + counts.elements <= bound);
        break;
    case JsonGuard::Verdict::DuplicateKey:
        check(merged);
        break;
    case JsonGuard::Verdict::TooManyValues:
        // A value dropped with a duplicated key takes its elements along.
        check(merged || counts.members + counts.elements > bound);
        break;
    case JsonGuard::Verdict::TooDeep:
    case JsonGuard::Verdict::TooLong:
        // Qt reads no such text.
        check(false);
        break;
    }
    return 0;
}
