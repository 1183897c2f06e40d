#ifndef CODECRIG_H
#define CODECRIG_H

// Helpers of the codec tests: bytes as spaced hex, and IotPayload messages
// read and written with the generated message classes, independently of the
// codec's own reader and writer.

#include "core/changeitemstate.h"
#include "itemtable.h"
#include "network/composeandparsedata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// "C2 B8 02" and the like, upper case; spaces are ignored on the way in.
QByteArray fromHex(const char *spaced);
QString toHex(const QByteArray &bytes);

struct DecodedPayload
{
    bool ok = false;      // the bytes parse as an IotPayload
    QStringList metrics;  // "name|TYPE|value", value "-" when absent
    bool hasBody = false;
    QByteArray body;
};
DecodedPayload decodePayload(const QByteArray &bytes);

// A request as a remote client sends it: STRING metrics and a body.
QByteArray requestPayload(const QList<QPair<QString, QString>> &metrics,
                          const QByteArray &body = QByteArray());

// A page request body listing `count` ids of `length` characters each.
QByteArray pageBody(int count, int length);
// A page request of exactly `size` bytes for the requester: as many ids as
// fit, the request id filling the rest. Empty when no request is that short.
QByteArray pageRequestOfSize(int size, const QString &requester);

// A codec over a small item table that the test keeps a pointer to.
struct TableCodec
{
    ItemTable *items;
    std::unique_ptr<ComposeAndParseData> codec;
};
TableCodec codecOnTable(std::unique_ptr<ItemTable> table);

#endif // CODECRIG_H
