#ifndef COMPOSEANDPARSEDATA_H
#define COMPOSEANDPARSEDATA_H

// The codec of the panel's remote messages.
//
// IotPayload: a list of named metrics plus an optional body of JSON text,
// carried by MQTT and by LAN frames of type 3 (schema: iotpayload.proto).
// Inside the program a metric is a com_iotMetric of three texts.
//
// LanFrame, the LAN TCP frame, all numbers big-endian:
//   FA AA | command (2) | type (1) | length (4) = n + 2 | payload (n) | 00 | XOR
// The XOR byte covers the payload only (0 for none). Types: 1 JSON text,
// 2 file block, 3 IotPayload. The 00 and XOR bytes are not checked on input:
// existing clients may compute them differently.
//
// One object per use: the MQTT session makes one per received message
// (doParseData, then replyTopic() and replyPayload()); a LAN client's session
// has one from the moment its client is adopted until it leaves (readFrame
// until a frame is complete, doReplyTCPRequest, doCreateItemsReply or the
// session's own replies, then setDataParserStatus(0)); a LAN session worker
// keeps one more for its state pushes (doCreateReportedData). The JSON
// request fields below keep their values from one message to the next until
// a message carries the key again, each at most kMaxFieldChars long; the
// metric table holds the metrics of the last decoded IotPayload only. Once
// the owner has handled a frame, its payload, metrics and reply are let go:
// a session keeps only the request fields, and the reply to its id list (see
// doCreateItemsReply).
//
// Request bounds: a body whose JSON holds more values than a request (see
// kMaxBodyValues) or a request text longer than kMaxFieldChars refuses its
// request: no field changes, nothing is carried out, there is no reply, and
// one line says why. An id list over kMaxIdList ids, or one whose reply would
// pass kMaxReplyBytes, is refused the same way when the reply is built.
//
// Threads: an object is used by one thread at a time and takes no lock. The
// item queries run on the calling thread; the switch of a LAN put request
// runs on the GUI thread while the calling thread waits (called directly when
// the caller is the GUI thread itself).

#include "core/changeitemstate.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class ItemAccess;

class ComposeAndParseData : public QObject
{
    Q_OBJECT
public:
    // ---- LanFrame ----
    static constexpr uchar kFrameHead1 = 0xFA;
    static constexpr uchar kFrameHead2 = 0xAA;
    static constexpr int kFrameHeaderSize = 9;
    // The 00 byte and the XOR byte after the payload.
    static constexpr int kFrameTrailerSize = 2;
    // A length field above this (1 MiB) is not a frame of any client: the
    // header is dropped and the search for "FA AA" goes on.
    static constexpr quint32 kMaxFrameLength = 1024 * 1024;
    // The largest frame a client may send: a header and that length.
    static constexpr qint64 kMaxFrameSize = qint64(kFrameHeaderSize) + kMaxFrameLength;

    static constexpr int kTypeJson = 1;
    static constexpr int kTypeFileBlock = 2;
    static constexpr int kTypeIotPayload = 3;

    // The put command: the only one that switches an item (type 3 only).
    static constexpr int kCmdPutItem = 0x0303;

    // Stream reader states: 0 searching for FA, 1 after FA, 2 and 3 the
    // command, 4 the type, 5 to 8 the length, 9 collecting the length bytes,
    // 10 a frame complete (nothing more is read until the owner sets 0).
    static constexpr int kStateSearching = 0;
    static constexpr int kStateCollecting = 9;
    static constexpr int kStateFrameComplete = 10;

    // Id lists: no panel has more items than this. A longer list, or one
    // whose reply would pass the budget (its bytes as sent: UTF-8, with the
    // JSON escapes), gets no reply and one log line, before any of the reply
    // is built; the list is not kept.
    static constexpr int kMaxIdList = 1024;
    static constexpr qint64 kMaxReplyBytes = 512 * 1024;
    // The values of one JSON body (array elements and object members): an
    // id list of kMaxIdList ids and as many again for the rest of a request.
    static constexpr int kMaxBodyValues = 2 * kMaxIdList;
    // A request text ("ctrl", "object", "status", "Status" and a meeting's
    // "theme", "date", "start_time", "end_time", "link_man", "code"), in
    // UTF-16 units: far above any meeting theme, in Chinese or not, any date,
    // code or item id.
    static constexpr int kMaxFieldChars = 1024;

    // IotPayload value types, as the schema numbers them.
    static constexpr int kValueTypeString = 5;

    // MQTT topics: requests arrive below kTopicRoot + device identity +
    // kPanelLevel; replies go to kTopicRoot + requester + kReplyLevel + id.
    static constexpr const char *kTopicRoot = "$EDC/vorna/";
    static constexpr const char *kPanelLevel = "/panel/";
    static constexpr const char *kReplyLevel = "/panel/REPLY/";

    // Item states in remote messages.
    static constexpr const char *kStatusOn = "on";
    static constexpr const char *kStatusOff = "off";

    // With a ChangeItemState of its own (the panel's singletons).
    ComposeAndParseData();
    // With the given item operations (a test's or a benchmark's item table).
    explicit ComposeAndParseData(std::unique_ptr<ItemAccess> items);
    ~ComposeAndParseData() override;

    // ---- IotPayload metrics and body ----

    // Encodes the metrics (name, type, and the string value for STRING
    // metrics only; an empty or unknown type is STRING) and, when not empty,
    // the body. No metric and no body encode as no bytes.
    QByteArray initIotMetricData(const QList<com_iotMetric> &metrics, const QString &body);
    // Decodes one IotPayload: the body (up to its first NUL) goes through
    // doParseJsonData, then the metrics replace the metric table (a later
    // metric of the same name wins). Bytes that do not decode are used as
    // far as they decoded; required fields are not insisted on.
    void doParseProtobufData(const QByteArray &data);
    void doParseResult(const QByteArray &data);
    // The value of the last decoded metric of that name; "" when none.
    QString GetQStringValueFromKey(const QString &name) const;
    // "DOUBLE" 0 ... "BYTES" 6, case-sensitive; anything else 5 (STRING).
    static int getValueType(const QByteArray &typeName);

    // ---- JSON request fields ----

    // Parses the bytes up to the first NUL as JSON and applies a top-level
    // object, or every object of a top-level array in order. Invalid JSON
    // changes nothing and is logged.
    void doParseJsonData(const QByteArray &data);
    // Applies one object, its keys in this fixed order: "Blocknum",
    // "Blocksize", "Status", "request" (applied the same way), "ctrl",
    // "object", "value", "status", "theme", "date", "start_time", "end_time",
    // "link_man", "code". An absent key leaves its field alone; a value of the
    // wrong type sets the field to "", -1 or an empty array.
    void doParseJsonObjectData(const QJsonObject &object);
    static QString doGetJsonStringValue(const QJsonObject &object, const QString &key);
    // A finite number within int range, rounded half away from zero; else -1.
    static int doGetJsonIntValue(const QJsonObject &object, const QString &key);
    static QJsonArray doGetJsonArrayValue(const QJsonObject &object, const QString &key);

    // ---- MQTT requests ----

    // One received MQTT message: decodes it, carries out the request that
    // the topic names, and leaves the reply in replyTopic() and
    // replyPayload(); both stay empty when the topic names no request.
    // Topics: ".../panel/GET/switchs[/id]", ".../panel/GET/page/pageid",
    // ".../panel/PUT/switchs/id"; replies go to "$EDC/vorna/" + metric
    // "requester.client.id" + "/panel/REPLY/" + metric "request.id".
    void doParseData(const QByteArray &message, const QString &topic);
    void doParseTopic(const QString &topic);
    void commonParseGetTopic(const QString &method, const QString &category, const QString &id);
    void doGetWorkForSwitchsRequest(const QString &id);
    void doGetWorkForPageRequest(const QString &pageid);
    void doSetWorkForSwitchsRequest(const QString &id);
    // One item of a JSON reply, shaped by m_ctrl: "get" gives pageid,
    // groupid, groupattr, itemid and status; "put" and "reported" itemid and
    // status; anything else an empty object.
    QJsonObject doCreateItemJson(const QString &pageid, const QString &groupid,
                                 const QString &groupattr, const QString &itemid,
                                 const QString &status) const;
    QString replyTopic() const { return m_replyTopic; }
    // True when the message's request was refused (its body, or its id list
    // when the reply was built): nothing is carried out and there is no
    // reply to send.
    bool replyRefused() const { return m_bodyRefused || m_listRefused; }
    QByteArray replyPayload() const { return m_replyPayload; }
    QHash<QString, com_iotMetric> metrics() const { return m_metricHash; }

    // ---- LAN frames ----

    static QByteArray doCreateData(int command, int type, const QByteArray &payload);
    static uchar getXORresult(const QByteArray &data);

    // Where readFrame stopped.
    enum class FrameRead {
        BytesEnd,        // every byte read; the frame, if any, goes on
        FrameComplete,   // a frame is complete and waits for its owner
        LengthOverBound, // a header announced more than kMaxFrameLength
    };
    // Reads the chunk from *offset on into the frame being assembled, and
    // moves *offset past what it read. It stops at their end, once a frame
    // is complete (at once while one waits for the owner), and right after a
    // header whose length is over the bound: that header is dropped, the
    // search for "FA AA" goes on from there, and frameLength() tells the
    // length it announced. The bytes are read in place; only a payload is
    // copied.
    FrameRead readFrame(const QByteArray &chunk, int *offset);
    // Reads the chunk into the frame being assembled and returns the bytes it
    // did not consume: those after a complete frame, or the whole chunk while
    // a complete frame waits for the owner. A header over the bound is
    // dropped and the reading goes on.
    QByteArray doParseTCPDataForByte(const QByteArray &chunk);
    int getDataParserStatus() const { return m_dataParserStatus; }
    // The owner sets 0 once it has handled a complete frame, which lets go
    // of the frame's payload, metrics and reply.
    void setDataParserStatus(int status);
    // Forgets any frame begun: for a new client, and when the client leaves.
    void resetDataParser();
    quint32 frameLength() const { return m_frameLength; }
    // The bytes of the frame under way collected so far, and those of its
    // length still to come (0 before its length is read).
    qint64 collectedBytes() const { return m_framePayload.size(); }
    qint64 remainingBytes() const
    {
        return m_dataParserStatus == kStateCollecting ? qint64(m_pendingLength) : 0;
    }
    // About what the object keeps from one frame to the next: the request
    // texts, the id list and the reply kept for it.
    qint64 keptBytes() const;
    // Whether the last "Blocknum" was a whole number within int range
    // (m_blockNum rounds 4.6 to 5, and takes -1 for what is no number).
    bool blockNumWhole() const { return m_blockNumWhole; }
    // The length-field bytes of the frame: payload, then the two trailer bytes.
    QByteArray framePayload() const { return m_framePayload; }
    // The payload alone, without the trailer.
    QByteArray frameBody() const;
    // Decodes the complete frame's payload into the request fields (type 1
    // JSON, type 3 IotPayload) and carries out a type-3 put (kCmdPutItem with
    // "ctrl" "put": the item m_object on when m_status is "on", else off),
    // unless the request is refused (replyRefused()).
    void doReplyTCPRequest();
    // The JSON body of a LAN reply: {m_object: [items]}, compact, keys sorted.
    // A null text for a refused request, and for a get whose id list is
    // refused (see kMaxIdList).
    QString doCreateGetItemsAttrJson();
    // The IotPayload of a LAN reply: the metrics m_ctrl asks for and the JSON
    // text as body; kept as replyPayload(). Empty for a refused request.
    QByteArray doGetProTobufData(const QString &json);
    // The reply frame (type 3) to the decoded item request, with the
    // request's command: kCmdPutItem answers the put (built after its switch:
    // the item m_object becomes m_itemId and "items" the JSON's root key);
    // any other command answers a get, only when it asks "get" of "items".
    // No frame (empty) otherwise, and when the request or its id list is
    // refused. The reply to a get is kept: while the command, the id list and
    // the state of every item in it and of every page item stay the same, the
    // next get is answered with the same bytes without building them again.
    QByteArray doCreateItemsReply(int command);
    // Whether the reply to a get may be kept for the next (true unless the
    // owner says there is no room for it).
    void setReplyKept(bool kept) { m_replyKept = kept; }
    // The frame (that command, type 3) that pushes an item's state to a
    // client: "reported" with "on" for state 1, else "off".
    QByteArray doCreateReportedData(int command, const QString &itemId, int state);

    // ---- Request fields, read and set by the LAN session worker ----
    int m_frameCommand = 0;     // command of the last frame, 16 bits
    int m_frameType = 0;        // type byte of the last frame
    int blockSize = 0;          // "Blocksize"
    int m_blockNum = 0;         // "Blocknum"
    QString m_blockStatus = ""; // "Status": a file block's result
    QString m_ctrl;             // "ctrl": "get", "put" or "reported"
    QString m_object;           // "object": an item id or "items"; root key of JSON replies
    QJsonArray m_valueList;     // "value": item ids
    QString m_itemId;           // item of a put or reported reply
    QString m_status;           // "status": "on" or "off"
    QString m_theme;            // a meeting: "theme", "date", "start_time",
    QString m_date;             // "end_time", "link_man", "code"
    QString m_startTime;
    QString m_endTime;
    QString m_linkMan;
    QString m_code;

private:
    // A new message: no refusal yet.
    void beginMessage();
    // Whether every request text of the document fits kMaxFieldChars
    // (logged, and the request refused, when not).
    bool requestTextsFit(const QJsonDocument &document);
    void releaseFrame();
    QString itemStatusText(int state) const;
    QString requestReplyTopic() const;
    QString jsonReply(const QJsonArray &items) const;
    // Whether m_valueList may be answered (logged, and the list dropped,
    // when not).
    bool idListFits(const QString &pageid);
    void forgetIdList();
    // The device state of each id of m_valueList that is a text, in order.
    QVector<int> listedStates();
    // The items of a LAN get reply: each id of m_valueList that is a text,
    // with its state of states.
    QJsonArray listedItems(const QVector<int> &states) const;
    // The metrics of a LAN get reply: every page item, "on" or "off".
    void setPageMetrics(const QList<com_iotMetric> &pageItems);
    void logReplyJson(const QString &logged) const;
    // The reply to a LAN get of m_valueList, built once for the same list,
    // command and states.
    QByteArray listReply(int command);
    // Runs the item switch on the GUI thread and waits for it.
    void switchItemOnGuiThread(const QString &itid, int state);

    QHash<QString, com_iotMetric> m_metricHash;
    QString m_replyTopic;
    QByteArray m_replyPayload;
    std::unique_ptr<ItemAccess> m_itemState;
    int m_dataParserStatus = kStateSearching;
    quint32 m_pendingLength = 0;
    quint32 m_frameLength = 0;
    QByteArray m_framePayload;
    QList<com_iotMetric> m_metricList;
    bool m_bodyRefused = false;
    bool m_listRefused = false;
    bool m_blockNumWhole = true;
    bool m_replyKept = true;
    // About the bytes of m_valueList as the parser set it last.
    qint64 m_valueListBytes = 0;

    // The reply last built for a LAN get, with what it was built from.
    struct ListReply
    {
        int command = 0;
        QJsonArray list;
        QVector<int> states;
        QList<com_iotMetric> pageItems;
        QByteArray frame;
        QString logged; // the JSON body as the log shows it
    };
    std::unique_ptr<ListReply> m_listReply;
};

#endif // COMPOSEANDPARSEDATA_H
