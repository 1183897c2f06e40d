// The look at outside JSON before Qt's parser: it must call a text
// duplicated exactly when Qt's object keeps fewer keys than the text names,
// and count values as Qt builds them. Qt itself is the reference, on the
// platform the test runs on (a backslash before a byte over 0x7F reads
// differently where char is unsigned).

#include "network/jsonguard.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt leaks the earlier value of a key given twice, which is what the guard
// is for; here Qt must read such texts.
QJsonDocument qtRead(const QByteArray &text)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler qtLeaks;
#endif
    return QJsonDocument::fromJson(text);
}

// The key as \u escapes, which Qt reads unit by unit.
QByteArray escaped(const QString &key)
{
    QByteArray text;
    for (const QChar c : key)
        text += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return text;
}

// Array elements and object members, as Qt holds them.
int qtValues(const QJsonValue &value)
{
    int count = 0;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            count += 1 + qtValues(element);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            count += 1 + qtValues(it.value());
    }
    return count;
}

const int kNoBound = 1 << 30;

} // namespace

class JsonGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void everyShortKeyComparesAsQtReadsIt();
    void duplicatedExactlyWhenQtKeepsFewerKeys_data();
    void duplicatedExactlyWhenQtKeepsFewerKeys();
    void valuesAreCountedAsQtBuildsThem_data();
    void valuesAreCountedAsQtBuildsThem();
};

// For every key of one or two bytes (after an escape too) and every
// three-byte and four-byte UTF-8 form, paired with a key that names UTF-16
// units through \u escapes: the guard calls the pair duplicated exactly when
// Qt keeps one key of the two. The units are the key as Qt hands it out and,
// for a key of bytes alone, the bytes as UTF-8 with a leading byte-order
// mark kept (Qt hands such a key out without its mark, but compares it with
// the mark).
void JsonGuardTest::everyShortKeyComparesAsQtReadsIt()
{
    QList<QByteArray> keys;
    for (int a = 1; a < 256; ++a) {
        keys << QByteArray(1, char(a));
        for (int b = 1; b < 256; ++b) {
            const QByteArray two = QByteArray(1, char(a)) + char(b);
            keys << two << "\\t" + two;
        }
    }
    for (int a = 0xE0; a <= 0xEF; ++a) {
        for (int b = 0x80; b < 0xC0; ++b) {
            for (int c = 0x80; c < 0xC0; ++c) {
                const QByteArray three = QByteArray(1, char(a)) + char(b) + char(c);
                keys << three << "\\n" + three;
            }
        }
    }
    for (int a = 0xF0; a <= 0xF7; ++a) {
        for (int b = 0x80; b < 0xC0; ++b) {
            for (int c : {0x80, 0x9F, 0xBF})
                keys << QByteArray(1, char(a)) + char(b) + char(c) + char(0x80);
        }
    }

    QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    int merged = 0;
    QStringList wrong;
    for (const QByteArray &key : qAsConst(keys)) {
        const QJsonDocument one = QJsonDocument::fromJson("{\"" + key + "\":0}");
        if (one.isNull())
            continue; // Qt refuses the key, and so the whole text
        QList<QString> others{one.object().begin().key()};
        if (!key.contains('\\')) {
            QTextCodec::ConverterState keepMark(QTextCodec::IgnoreHeader);
            others << utf8->toUnicode(key.constData(), key.size(), &keepMark);
        }
        for (const QString &other : qAsConst(others)) {
            const QByteArray twice = "{\"" + key + "\":[0],\"" + escaped(other) + "\":[1]}";
            const bool qtMerged = qtRead(twice).object().size() == 1;
            merged += qtMerged;
            if ((JsonGuard::check(twice, kNoBound) == JsonGuard::Verdict::DuplicateKey) != qtMerged)
                wrong << QString::fromLatin1(twice.toHex(' '));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join("\n")));
    // Nearly every pair names one key twice.
    QVERIFY(merged > 100000);
}

void JsonGuardTest::duplicatedExactlyWhenQtKeepsFewerKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("named"); // keys the text names, all objects together

    QTest::newRow("byte-order mark inside a key")
            << QByteArray("{\"value\":[\"0x0101\"],\"\xEF\xBB\xBFvalue\":[\"0x0102\"]}") << 2;
    QTest::newRow("byte-order mark after an escape")
            << QByteArray("{\"\\tA\":[1],\"\\t\xEF\xBB\xBF" "A\":[2]}") << 2;
    QTest::newRow("byte-order mark as bytes and as an escape")
            << QByteArray("{\"\xEF\xBB\xBF" "a\":[1],\"\\uFEFFa\":[2]}") << 2;
    QTest::newRow("backslash before a byte over 0x7F, and a letter that looks alike")
            << QByteArray("{\"\\\xC3\":[1],\"\xC3\x83\":[2]}") << 2;
    QTest::newRow("backslash before a byte over 0x7F, and its char value escaped")
            << QByteArray("{\"\\\x80\":[1],\"\\uD7BF\\uDF80\":[2]}") << 2;
    QTest::newRow("backslash before the same byte twice")
            << QByteArray("{\"\\\xC3" "a\":[1],\"\\\xC3" "a\":[2]}") << 2;
    QTest::newRow("backslash before two different bytes")
            << QByteArray("{\"\\\x80\":[1],\"\\\x81\":[2]}") << 2;
    QTest::newRow("backslash before a letter") << QByteArray(R"({"\x":[1],"x":[2]})") << 2;
    QTest::newRow("letter as bytes and escaped")
            << QByteArray("{\"\xC3\xA9\":[1],\"\\u00E9\":[2]}") << 2;
    QTest::newRow("pair of surrogates and the same character as bytes")
            << QByteArray("{\"\\uD83D\\uDE00\":[1],\"\xF0\x9F\x98\x80\":[2]}") << 2;
    QTest::newRow("lone surrogates") << QByteArray(R"({"\uD83D":[1],"\uDE00":[2]})") << 2;
    QTest::newRow("escaped NUL and the empty key") << QByteArray(R"({"\u0000":[1],"":[2]})") << 2;
    QTest::newRow("control character as a byte and escaped")
            << QByteArray("{\"\x01\":[1],\"\\u0001\":[2]}") << 2;
    QTest::newRow("nested, same key in two objects")
            << QByteArray(R"({"request":{"ctrl":"get"},"ctrl":"put"})") << 3;
}

void JsonGuardTest::duplicatedExactlyWhenQtKeepsFewerKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(int, named);
    const QJsonDocument document = qtRead(text);
    QVERIFY(!document.isNull());
    int kept = 0;
    QList<QJsonObject> objects{document.object()};
    for (int i = 0; i < objects.size(); ++i) {
        kept += objects.at(i).size();
        for (const QJsonValue &member : objects.at(i)) {
            if (member.isObject())
                objects << member.toObject();
        }
    }
    const bool duplicated = JsonGuard::check(text, kNoBound) == JsonGuard::Verdict::DuplicateKey;
    QCOMPARE(duplicated, kept < named);
}

void JsonGuardTest::valuesAreCountedAsQtBuildsThem_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty array") << QByteArray("[ ]");
    QTest::newRow("one element") << QByteArray("[ 1 ]");
    QTest::newRow("strings") << QByteArray(R"(["a", "b,c", "d\"],["])");
    QTest::newRow("arrays of arrays") << QByteArray("[[],[[]],[[],[]]]");
    QTest::newRow("object members") << QByteArray(R"({"a":1,"b:c":"d:e","f":{"g":[true,null]}})");
    QTest::newRow("empty objects") << QByteArray(R"([{},{"a":{}}])");
    QTest::newRow("request with ids")
            << QByteArray(R"({"ctrl":"get","object":"items","value":["0x0101","0x0102"]})");
    QTest::newRow("whitespace everywhere")
            << QByteArray(" {\n\t\"a\" : [ 1 ,\r\n 2 ] , \"b\" : { } } ");
}

void JsonGuardTest::valuesAreCountedAsQtBuildsThem()
{
    QFETCH(QByteArray, text);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    QVERIFY(!document.isNull());
    const int values = qtValues(document.isArray() ? QJsonValue(document.array())
                                                   : QJsonValue(document.object()));
    QCOMPARE(JsonGuard::check(text, values), JsonGuard::Verdict::Accepted);
    if (values > 0)
        QCOMPARE(JsonGuard::check(text, values - 1), JsonGuard::Verdict::TooManyValues);
}

KELVARA_TEST_MAIN(JsonGuardTest)
#include "tst_jsonguard.moc"
