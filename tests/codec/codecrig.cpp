/*
 * Converts test bytes to and from readable text and builds the messages that the codec tests feed
 * in. requestPayload serialises metrics and a body with the generated classes, and decodePayload
 * takes such bytes apart into plain Qt values. pageRequestOfSize puts pageBody's JSON into
 * requestPayload and searches for a message of the wanted length. codecOnTable stands apart: it
 * pairs a codec with a pointer to the table handed over to it.
 */
#include "codecrig.h"

#include "iotpayload.pb.h"

#include <string>

QByteArray fromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

DecodedPayload decodePayload(const QByteArray &bytes)
{
    iotdatatypes::IotPayload payload;
    DecodedPayload out;
    // A failed parse does not return early: what was decoded before the error is still copied out,
    // so check ok first.
    out.ok = payload.ParseFromArray(bytes.constData(), bytes.size());
    for (const auto &metric : payload.metric()) {
        out.metrics << QString::fromStdString(metric.name()) + "|"
                        + QString::fromStdString(
                                iotdatatypes::IotPayload_IotMetric::ValueType_Name(metric.type()))
                        + "|"
                        + (metric.has_string_value() ? QString::fromStdString(metric.string_value())
                                                     : QString("-"));
    }
    out.hasBody = payload.has_body();
    out.body = QByteArray::fromStdString(payload.body());
    return out;
}

QByteArray requestPayload(const QList<QPair<QString, QString>> &metrics, const QByteArray &body)
{
    iotdatatypes::IotPayload payload;
    for (const auto &m : metrics) {
        auto *metric = payload.add_metric();
        metric->set_name(m.first.toStdString());
        metric->set_type(iotdatatypes::IotPayload_IotMetric::STRING);
        metric->set_string_value(m.second.toStdString());
    }
    // Null and empty differ here: a null body leaves the field absent, an empty one is written
    // with length zero.
    if (!body.isNull())
        payload.set_body(body.toStdString());
    return QByteArray::fromStdString(payload.SerializeAsString());
}

QByteArray pageBody(int count, int length)
{
    QByteArray ids;
    // pageBody(2, 6) lists "xxxxx0" and "xxxxx1". A number longer than length is not cut.
    for (int i = 0; i < count; ++i)
        ids += (i ? ",\"" : "\"") + QByteArray::number(i).rightJustified(length, 'x') + '"';
    return R"({"ctrl":"get","object":"items","value":[)" + ids + "]}";
}

QByteArray pageRequestOfSize(int size, const QString &requester)
{
    // An id of six characters costs at least eight bytes with its quotes, so size / 4 starts above
    // what fits and the count comes down.
    for (int count = size / 4; count > 0; --count) {
        // One more pad character can add two bytes when a length prefix grows, so a size may be
        // jumped over; the next smaller count is then tried.
        for (int pad = 1;; ++pad) {
            const QByteArray message =
                requestPayload({{QStringLiteral("request.id"), QString(pad, QLatin1Char('f'))},
                                {QStringLiteral("requester.client.id"), requester}},
                               pageBody(count, 6));
            if (message.size() == size)
                return message;
            if (message.size() > size)
                break;
        }
    }
    return QByteArray();
}

TableCodec codecOnTable(std::unique_ptr<ItemTable> table)
{
    // Taken before the move, which leaves the unique_ptr empty.
    ItemTable *items = table.get();
    return TableCodec{items, std::make_unique<ComposeAndParseData>(std::move(table))};
}
