// Configuration text to bus bytes, and the frame checksum.

#include "devices/utils.h"
#include "testmain.h"

#include <QtTest>

class TextConversionsTest : public QObject
{
    Q_OBJECT
private slots:
    void hexCharacterValues_data();
    void hexCharacterValues();
    void hexTextToBytes_data();
    void hexTextToBytes();
    void decimalTextToBytes_data();
    void decimalTextToBytes();
    void checksumOfKnownRanges_data();
    void checksumOfKnownRanges();
};

void TextConversionsTest::hexCharacterValues_data()
{
    QTest::addColumn<char>("c");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << '0' << 0;
    QTest::newRow("9") << '9' << 9;
    QTest::newRow("A") << 'A' << 10;
    QTest::newRow("f") << 'f' << 15;
    QTest::newRow("G") << 'G' << -1;
    // The x of a prefix is no digit, so QString2Hex has to deal with it separately.
    QTest::newRow("x") << 'x' << -1;
    QTest::newRow("blank") << ' ' << -1;
    QTest::newRow("nul") << '\0' << -1;
}

void TextConversionsTest::hexCharacterValues()
{
    QFETCH(char, c);
    QFETCH(int, value);
    QCOMPARE(ConvertHexChar(c), value);
}

void TextConversionsTest::hexTextToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0x01") << "0x01" << QByteArray::fromHex("01");
    // An odd number of digits is filled with a leading 0, so "1" becomes 01 and "123" becomes 01
    // 23.
    QTest::newRow("0x1 odd after prefix") << "0x1" << QByteArray::fromHex("01");
    QTest::newRow("0x0102") << "0x0102" << QByteArray::fromHex("0102");
    QTest::newRow("0x123") << "0x123" << QByteArray::fromHex("0123");
    QTest::newRow("no prefix") << "01" << QByteArray::fromHex("01");
    QTest::newRow("odd without prefix") << "123" << QByteArray::fromHex("0123");
    QTest::newRow("prefix only") << "0x" << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
    // Reading starts after the first x. In "0x12x3" below, the 12 before the second x is kept.
    QTest::newRow("text before x ignored") << "12x34" << QByteArray::fromHex("34");
    QTest::newRow("capital X") << "0XfF" << QByteArray::fromHex("ff");
    // The bad pair "zz" ends the conversion: 12 stays in the result and 34 is not reached.
    QTest::newRow("stops at non-hex pair") << "0x12zz34" << QByteArray::fromHex("12");
    QTest::newRow("trailing single dropped") << "0x12x3" << QByteArray::fromHex("12");
    // After the prefix the pairs are "1x" and "23"; the first gives no byte but does not end the
    // conversion either.
    QTest::newRow("pair ending in x skipped whole") << "0x1x23" << QByteArray::fromHex("23");
    // The three UTF-8 bytes form a single character, so two characters follow the prefix and no 0
    // is added. The pair is not hex, and nothing is converted.
    QTest::newRow("wide character reads as 0") << QString::fromUtf8("0x1\xe4\xb8\xad") << QByteArray();
}

void TextConversionsTest::hexTextToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QString2Hex(text).toHex(), bytes.toHex());
}

void TextConversionsTest::decimalTextToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isNull");
    // Two decimal digits make one byte: 12 is 0x0c and 34 is 0x22. With an odd count the first
    // digit stands alone, so "123" gives 1 and 23, that is 01 17.
    QTest::newRow("pairs") << "1234" << QByteArray::fromHex("0c22") << false;
    QTest::newRow("odd") << "123" << QByteArray::fromHex("0117") << false;
    QTest::newRow("single") << "5" << QByteArray::fromHex("05") << false;
    // 99 is the largest pair, so a value always fits in a byte.
    QTest::newRow("99") << "99" << QByteArray::fromHex("63") << false;
    // One bad character voids the whole text, even the valid 12 before it, unlike QString2Hex,
    // which keeps what it has converted so far.
    QTest::newRow("non-digit") << "12a4" << QByteArray() << true;
    QTest::newRow("empty") << "" << QByteArray() << false;
}

void TextConversionsTest::decimalTextToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isNull);
    const QByteArray result = QString2Dec(text);
    QCOMPARE(result.toHex(), bytes.toHex());
    // Null marks invalid text and empty marks empty text. The hex comparison above cannot tell
    // them apart, as both print as nothing.
    QCOMPARE(result.isNull(), isNull);
}

void TextConversionsTest::checksumOfKnownRanges_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    // The input is the nine text characters '1' to '9', not the byte values 1 to 9.
    QTest::newRow("check value 1..9") << QByteArray("123456789") << 0xA1;
    QTest::newRow("empty") << QByteArray() << 0;
    // Fits a CRC-8 that starts at 0 and shifts right with polynomial 0x8C: 01, 8C, 46, 23, 9D, C2,
    // 61, BC, 5E.
    QTest::newRow("single 0x01") << QByteArray::fromHex("01") << 0x5E;
}

void TextConversionsTest::checksumOfKnownRanges()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    // The length is passed as a uchar, so a data row may hold at most 255 bytes; 256 would turn
    // into 0.
    QCOMPARE(int(crc8_verify(bytes, uchar(data.size()))), crc);
}

KELVARA_TEST_MAIN(TextConversionsTest)
#include "tst_textconversions.moc"
