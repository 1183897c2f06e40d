#include "network/composeandparsedata.h"

#include "base/logtext.h"
#include "iotpayload.pb.h"
#include "network/itemaccess.h"
#include "network/jsonguard.h"
#include "network/logthrottle.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTextCodec>
#include <QThread>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using iotdatatypes::IotPayload;
using iotdatatypes::IotPayload_IotMetric;

const char kMethodGet[] = "GET";
const char kMethodPut[] = "PUT";
const char kCategorySwitchs[] = "switchs";
const char kCategoryPage[] = "page";

const char kMetricRequestId[] = "request.id";
const char kMetricRequesterClientId[] = "requester.client.id";
const char kMetricStatus[] = "status";
const char kTypeString[] = "STRING";

const char kCtrlGet[] = "get";
const char kCtrlPut[] = "put";
const char kCtrlReported[] = "reported";

// The object of an item list request, and the root key of its reply.
const char kItemsObject[] = "items";

// The value-type names as the schema numbers them.
const char *const kValueTypeNames[] = {"DOUBLE", "FLOAT", "INT64", "INT32",
                                       "BOOL",   "STRING", "BYTES"};

// The request texts that a session keeps, bounded by kMaxFieldChars.
const char *const kRequestTextKeys[] = {"Status",   "ctrl",       "object",   "status",
                                        "theme",    "date",       "start_time", "end_time",
                                        "link_man", "code"};
const char kRequestKey[] = "request";

// The bytes a text takes in a reply's JSON: Qt's escapes, in UTF-8.
qint64 jsonTextBytes(const QString &text)
{
    const int quotesAndBrackets = 4; // ["..."]
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).size()
        - quotesAndBrackets;
}

const int kMibUtf8 = 106;

// About the memory a kept id list takes: an element each, and its text in
// UTF-16 at most.
qint64 listBytes(const QJsonArray &list)
{
    const qint64 element = 16;
    qint64 bytes = 0;
    for (const QJsonValue &value : list)
        bytes += element + (value.isString() ? 2 * qint64(value.toString().size()) : 0);
    return bytes;
}

bool samePageItems(const QList<com_iotMetric> &a, const QList<com_iotMetric> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const com_iotMetric &x, const com_iotMetric &y) {
                          return x.metricName == y.metricName && x.metricValue == y.metricValue;
                      });
}

// The bytes before the first NUL, all of them when there is none.
QByteArray upToNul(const QByteArray &data)
{
    const int nul = data.indexOf('\0');
    return nul < 0 ? data : data.left(nul);
}

// The meeting code that a LAN client books a meeting with is an access code:
// its value is masked wherever a "code" key stands, at any depth.
const char kMeetingCodeKey[] = "code";
const char kMaskedCode[] = "***";

bool maskMeetingCode(QJsonValue &value)
{
    bool masked = false;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue member = it.value();
            if (it.key() == QLatin1String(kMeetingCodeKey)) {
                it.value() = QLatin1String(kMaskedCode);
                masked = true;
            } else if (maskMeetingCode(member)) {
                it.value() = member;
                masked = true;
            }
        }
        value = object;
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            QJsonValue element = array.at(i);
            if (maskMeetingCode(element)) {
                array.replace(i, element);
                masked = true;
            }
        }
        value = array;
    }
    return masked;
}

// The length in characters of the text that QString::fromUtf8 makes of the
// bytes, decoded a piece at a time: a body may be a megabyte long, and only
// its head and its length reach the log.
int textLength(const QByteArray &utf8)
{
    const int piece = 64 * 1024;
    const std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForMib(kMibUtf8)->makeDecoder());
    int length = 0;
    for (int at = 0; at < utf8.size(); at += piece)
        length += decoder->toUnicode(utf8.constData() + at, qMin(piece, utf8.size() - at)).size();
    return length;
}

// The bytes as logText shows their text, decoding only the head that shows;
// mask, when given, changes that head before it is cut.
QString logHead(const QByteArray &utf8, const std::function<QString(QString)> &mask = {})
{
    // A character takes at most 4 UTF-8 bytes.
    const int head = 4 * (kLogTextChars + 1);
    QString shown = QString::fromUtf8(utf8.left(head));
    if (mask)
        shown = mask(shown);
    if (utf8.size() <= head)
        return logText(shown);
    return logtext_detail::cut(shown, textLength(utf8), "chars");
}

// The JSON text as the log shows it: as received, unless it carries a
// meeting code; then compact with the code masked. Text that is no JSON has
// anything that looks like a code masked.
QString loggedJson(const QByteArray &text, const QJsonDocument &document)
{
    if (document.isNull()) {
        return logHead(text, [](QString shown) {
            // A code cut off at the end of the head is masked as far as it
            // shows.
            const QRegularExpression code(
                QStringLiteral(R"(("code"\s*:\s*)("(?:[^"\\]|\\.)*"?|[^,}\]\s]*))"));
            return shown.replace(code, QStringLiteral("\\1\"***\""));
        });
    }
    QJsonValue root = document.isArray() ? QJsonValue(document.array())
                                         : QJsonValue(document.object());
    if (!maskMeetingCode(root))
        return logHead(text);
    const QJsonDocument masked =
        root.isArray() ? QJsonDocument(root.toArray()) : QJsonDocument(root.toObject());
    return logHead(masked.toJson(QJsonDocument::Compact));
}

QByteArray toByteArray(const std::string &s)
{
    return QByteArray(s.data(), int(s.size()));
}

QString utf8Text(const std::string &s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// The length of the leading fields that are wholly present. A field cut
// short is not decoded at all, rather than as far as its bytes go.
int completeFieldsLength(const QByteArray &data)
{
    using google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t *>(data.constData()),
                                              data.size());
    int end = 0;
    for (;;) {
        const uint32_t tag = in.ReadTag();
        // 0: the end of the bytes, or a zero byte such as a LAN frame's
        // trailer.
        if (tag == 0 || !WireFormatLite::SkipField(&in, tag))
            return end;
        end = in.CurrentPosition();
    }
}

} // namespace

ComposeAndParseData::ComposeAndParseData(std::unique_ptr<ItemAccess> items)
    : QObject(nullptr)
    , m_itemState(std::move(items))
{
}

ComposeAndParseData::~ComposeAndParseData()
{
    qDebug().noquote() << "~ComposeAndParseData did...";
}

// ---- IotPayload metrics and body ----

int ComposeAndParseData::getValueType(const QByteArray &typeName)
{
    for (int i = 0; i < int(sizeof kValueTypeNames / sizeof *kValueTypeNames); ++i) {
        if (typeName == kValueTypeNames[i])
            return i;
    }
    return kValueTypeString;
}

QByteArray ComposeAndParseData::initIotMetricData(const QList<com_iotMetric> &metrics,
                                                  const QString &body)
{
    IotPayload payload;
    for (const com_iotMetric &m : metrics) {
        IotPayload_IotMetric *metric = payload.add_metric();
        const QByteArray name = m.metricName.toUtf8();
        metric->set_name(name.constData(), size_t(name.size()));
        const int type = getValueType(m.metricType.toUtf8());
        metric->set_type(IotPayload_IotMetric::ValueType(type));
        // Only text values are carried; the panel never fills the numeric
        // ones.
        if (type == kValueTypeString) {
            const QByteArray value = m.metricValue.toUtf8();
            metric->set_string_value(value.constData(), size_t(value.size()));
        }
    }
    if (!body.isEmpty()) {
        const QByteArray bytes = body.toUtf8();
        payload.set_body(bytes.constData(), size_t(bytes.size()));
    }
    return toByteArray(payload.SerializePartialAsString());
}

void ComposeAndParseData::doParseResult(const QByteArray &data)
{
    doParseProtobufData(data);
}

void ComposeAndParseData::doParseProtobufData(const QByteArray &data)
{
    beginMessage();
    // Only this message's metrics count: a LAN worker's codec lives as long
    // as the program and would otherwise collect every name ever sent.
    m_metricHash.clear();

    IotPayload payload;
    // Partial on purpose: requests from existing clients lack required
    // fields at times, and whatever decoded before an error is still used.
    if (!payload.ParsePartialFromArray(data.constData(), data.size())) {
        qDebug().noquote() << "IotPayload decoded in part only";
        payload.ParsePartialFromArray(data.constData(), completeFieldsLength(data));
    }

    if (payload.has_body())
        doParseJsonData(upToNul(toByteArray(payload.body())));
    else
        qDebug().noquote() << "no body";

    for (const IotPayload_IotMetric &metric : payload.metric()) {
        const QString name = utf8Text(metric.name());
        m_metricHash.insert(name, com_iotMetric{
                                      name,
                                      utf8Text(IotPayload_IotMetric::ValueType_Name(metric.type())),
                                      utf8Text(metric.string_value())});
    }
}

QString ComposeAndParseData::GetQStringValueFromKey(const QString &name) const
{
    const auto it = m_metricHash.constFind(name);
    return it == m_metricHash.constEnd() ? QString("") : it->metricValue;
}

// ---- JSON request fields ----

void ComposeAndParseData::doParseJsonData(const QByteArray &data)
{
    beginMessage();
    const QByteArray text = upToNul(data);
    const JsonGuard::Verdict verdict = JsonGuard::check(text, kMaxBodyValues);
    const QJsonDocument document = verdict == JsonGuard::Verdict::Accepted
            ? QJsonDocument::fromJson(text)
            : QJsonDocument();
    const QString parsed = QStringLiteral("parse jsonData : ") + loggedJson(text, document);

    if (verdict == JsonGuard::Verdict::TooManyValues) {
        qDebug().noquote() << parsed;
        // More than any request holds: only an id list past its bound could
        // be that long, and that gets no reply.
        qDebug().noquote() << QStringLiteral("request refused: %1 (over %2)")
                                      .arg(QLatin1String(JsonGuard::reason(verdict)))
                                      .arg(kMaxBodyValues);
        m_bodyRefused = true;
        return;
    }
    if (document.isNull()) {
        // A body refused or not JSON at all: a flood of short ones would
        // write more log than it sends, so its lines go as one of a kind.
        QStringList lines{parsed};
        if (verdict != JsonGuard::Verdict::Accepted)
            lines << QStringLiteral("json body refused: ") + JsonGuard::reason(verdict);
        lines << QStringLiteral("===> please check the string ");
        LogThrottle::instance().log(LogThrottle::RefusedJsonBodies, lines);
        return;
    }
    qDebug().noquote() << parsed;
    if (!requestTextsFit(document))
        return;
    if (document.isArray()) {
        for (const QJsonValue &element : document.array()) {
            if (element.isObject())
                doParseJsonObjectData(element.toObject());
        }
    } else if (document.isObject()) {
        doParseJsonObjectData(document.object());
    }
}

bool ComposeAndParseData::requestTextsFit(const QJsonDocument &document)
{
    QList<QJsonObject> objects;
    if (document.isObject()) {
        objects.append(document.object());
    } else {
        for (const QJsonValue &element : document.array()) {
            if (element.isObject())
                objects.append(element.toObject());
        }
    }
    // "request" objects nest as deep as the body does.
    for (int i = 0; i < objects.size(); ++i) {
        const QJsonObject object = objects.at(i);
        for (const char *key : kRequestTextKeys) {
            const int length = object.value(QLatin1String(key)).toString().size();
            if (length > kMaxFieldChars) {
                qDebug().noquote() << QStringLiteral("request refused: \"%1\" of %2 characters (over %3)")
                                              .arg(QLatin1String(key))
                                              .arg(length)
                                              .arg(kMaxFieldChars);
                m_bodyRefused = true;
                return false;
            }
        }
        const QJsonValue request = object.value(QLatin1String(kRequestKey));
        if (request.isObject())
            objects.append(request.toObject());
    }
    return true;
}

void ComposeAndParseData::doParseJsonObjectData(const QJsonObject &object)
{
    const auto takeString = [&object](const char *key, QString &field) {
        if (object.contains(QLatin1String(key)))
            field = doGetJsonStringValue(object, QLatin1String(key));
    };
    const auto takeInt = [&object](const char *key, int &field) {
        if (object.contains(QLatin1String(key)))
            field = doGetJsonIntValue(object, QLatin1String(key));
    };

    // The order counts: "request" is applied after the block fields and
    // before the item fields, so an outer "ctrl" overrides a nested one and a
    // nested "Status" overrides an outer one.
    if (object.contains(QLatin1String("Blocknum"))) {
        const QJsonValue number = object.value(QLatin1String("Blocknum"));
        m_blockNum = doGetJsonIntValue(object, QStringLiteral("Blocknum"));
        m_blockNumWhole = number.isDouble() && number.toDouble() == double(m_blockNum);
    }
    takeInt("Blocksize", blockSize);
    takeString("Status", m_blockStatus);
    const QLatin1String requestKey(kRequestKey);
    if (object.contains(requestKey)) {
        const QJsonValue request = object.value(requestKey);
        if (request.isObject())
            doParseJsonObjectData(request.toObject());
        else
            qDebug().noquote() << QStringLiteral("request:") + logText(request.toString());
    }
    takeString("ctrl", m_ctrl);
    takeString("object", m_object);
    if (object.contains(QLatin1String("value"))) {
        m_valueList = doGetJsonArrayValue(object, QStringLiteral("value"));
        m_valueListBytes = listBytes(m_valueList);
    }
    takeString("status", m_status);
    takeString("theme", m_theme);
    takeString("date", m_date);
    takeString("start_time", m_startTime);
    takeString("end_time", m_endTime);
    takeString("link_man", m_linkMan);
    takeString("code", m_code);
}

QString ComposeAndParseData::doGetJsonStringValue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString("");
}

int ComposeAndParseData::doGetJsonIntValue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return -1;
    // A number outside int range has no int value; casting it would be
    // undefined.
    const double rounded = std::round(value.toDouble());
    if (!std::isfinite(rounded) || rounded < double(INT_MIN) || rounded > double(INT_MAX))
        return -1;
    return int(rounded);
}

QJsonArray ComposeAndParseData::doGetJsonArrayValue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

// ---- MQTT requests ----

void ComposeAndParseData::doParseData(const QByteArray &message, const QString &topic)
{
    doParseResult(message);
    // A refused request is not carried out, whatever its topic asks.
    if (m_bodyRefused)
        return;
    doParseTopic(topic);
}

void ComposeAndParseData::doParseTopic(const QString &topic)
{
    const QStringList halves = topic.split(QLatin1String(kPanelLevel), Qt::KeepEmptyParts,
                                           Qt::CaseSensitive);
    if (halves.size() != 2)
        return;

    // Empty levels fill nothing: "GET//switchs" is GET switchs.
    QString method;
    QString category;
    QString id;
    for (const QString &piece : halves.at(1).split(QLatin1Char('/'), Qt::KeepEmptyParts)) {
        if (method.isEmpty())
            method = piece;
        else if (category.isEmpty())
            category = piece;
        else if (id.isEmpty())
            id = piece;
        else
            break;
    }
    commonParseGetTopic(method, category, id);
}

void ComposeAndParseData::commonParseGetTopic(const QString &method, const QString &category,
                                              const QString &id)
{
    if (method == QLatin1String(kMethodGet)) {
        if (category == QLatin1String(kCategorySwitchs))
            doGetWorkForSwitchsRequest(id);
        else if (category == QLatin1String(kCategoryPage))
            doGetWorkForPageRequest(id);
        // "airconditions", "lights" and any other category: no operation.
    } else if (method == QLatin1String(kMethodPut)) {
        if (!id.isEmpty() && category == QLatin1String(kCategorySwitchs))
            doSetWorkForSwitchsRequest(id);
    }
}

QString ComposeAndParseData::requestReplyTopic() const
{
    return QLatin1String(kTopicRoot) + GetQStringValueFromKey(kMetricRequesterClientId)
        + QLatin1String(kReplyLevel) + GetQStringValueFromKey(kMetricRequestId);
}

QString ComposeAndParseData::itemStatusText(int state) const
{
    return QLatin1String(state == 1 ? kStatusOn : kStatusOff);
}

void ComposeAndParseData::doGetWorkForSwitchsRequest(const QString &id)
{
    m_replyTopic = requestReplyTopic();
    m_metricList.clear();
    if (!id.isEmpty()) {
        m_metricList.append(com_iotMetric{kMetricStatus, kTypeString,
                                          itemStatusText(m_itemState->GetItemState(id))});
    } else {
        for (const com_iotMetric &item : m_itemState->GetItemList())
            m_metricList.append(com_iotMetric{item.metricName, kTypeString, item.metricValue});
    }
    m_replyPayload = initIotMetricData(m_metricList, QString());
}

void ComposeAndParseData::doGetWorkForPageRequest(const QString &pageid)
{
    if (!idListFits(pageid))
        return;
    m_replyTopic = requestReplyTopic();
    m_metricList.clear();
    QJsonArray items;
    for (const QJsonValue &element : m_valueList) {
        const QString id = element.toString();
        // Page replies call every state but 0 "on", as the page list does.
        const QString status =
                QLatin1String(m_itemState->GetItemState(id) != 0 ? kStatusOn : kStatusOff);
        m_metricList.append(com_iotMetric{id, QString(), status});
        items.append(doCreateItemJson(pageid, QString(), QString(), id, status));
    }
    m_replyPayload = initIotMetricData(m_metricList, jsonReply(items));
}

void ComposeAndParseData::doSetWorkForSwitchsRequest(const QString &id)
{
    const QString status = GetQStringValueFromKey(kMetricStatus);
    const int page = ChangeItemState::pageOfItem(id);
    m_itemState->doChangeItemShow(id, status == QLatin1String(kStatusOn) ? 1 : 0);
    m_replyTopic = requestReplyTopic();

    m_metricList.clear();
    const QString text = itemStatusText(m_itemState->GetItemLocalState(page, id));
    qDebug().noquote() << QStringLiteral("item_id_state = ") + text;
    m_metricList.append(com_iotMetric{kMetricStatus, kTypeString, text});
    m_replyPayload = initIotMetricData(m_metricList, QString());
}

bool ComposeAndParseData::idListFits(const QString &pageid)
{
    // Every item of a reply costs its id twice (a metric in UTF-8 and a JSON
    // object with Qt's escapes, where a control character takes six bytes),
    // the page id as JSON, and about this much of names and punctuation.
    const qint64 itemOverhead = 100;
    m_listRefused = false;
    if (m_valueList.size() > kMaxIdList) {
        qDebug().noquote() << QStringLiteral("id list of %1 ids over %2, no reply")
                                      .arg(m_valueList.size())
                                      .arg(kMaxIdList);
        m_listRefused = true;
        forgetIdList();
        return false;
    }
    const qint64 pageBytes = jsonTextBytes(pageid);
    qint64 bytes = 0;
    for (const QJsonValue &element : qAsConst(m_valueList)) {
        const QString id = element.toString();
        bytes += itemOverhead + pageBytes + id.toUtf8().size() + jsonTextBytes(id);
    }
    if (bytes > kMaxReplyBytes) {
        qDebug().noquote() << QStringLiteral("reply of about %1 bytes over %2, no reply")
                                      .arg(bytes)
                                      .arg(kMaxReplyBytes);
        m_listRefused = true;
        forgetIdList();
        return false;
    }
    return true;
}

void ComposeAndParseData::forgetIdList()
{
    // A LAN session's codec would keep the list (megabytes of it) until the
    // client's next list; it can't be answered anyway. The heap it took goes
    // back to the system, which a panel with little memory needs.
    m_valueList = QJsonArray();
    m_valueListBytes = 0;
    m_listReply.reset();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QJsonObject ComposeAndParseData::doCreateItemJson(const QString &pageid, const QString &groupid,
                                                  const QString &groupattr,
                                                  const QString &itemid,
                                                  const QString &status) const
{
    QJsonObject item;
    if (m_ctrl == QLatin1String(kCtrlGet)) {
        item.insert(QStringLiteral("pageid"), pageid);
        item.insert(QStringLiteral("groupid"), groupid);
        item.insert(QStringLiteral("groupattr"), groupattr);
        item.insert(QStringLiteral("itemid"), itemid);
        item.insert(QStringLiteral("status"), status);
    } else if (m_ctrl == QLatin1String(kCtrlPut) || m_ctrl == QLatin1String(kCtrlReported)) {
        item.insert(QStringLiteral("itemid"), itemid);
        item.insert(QStringLiteral("status"), status);
    }
    return item;
}

QString ComposeAndParseData::jsonReply(const QJsonArray &items) const
{
    // QJsonObject keeps its keys sorted, so the text has them in ascending
    // order as the clients expect.
    QJsonObject root;
    root.insert(m_object, items);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// ---- LAN frames ----

QByteArray ComposeAndParseData::doCreateData(int command, int type, const QByteArray &payload)
{
    const quint32 length = quint32(payload.size()) + kFrameTrailerSize;
    QByteArray frame;
    frame.reserve(kFrameHeaderSize + payload.size() + kFrameTrailerSize);
    frame.append(char(kFrameHead1));
    frame.append(char(kFrameHead2));
    frame.append(char((command >> 8) & 0xFF));
    frame.append(char(command & 0xFF));
    frame.append(char(type & 0xFF));
    frame.append(char((length >> 24) & 0xFF));
    frame.append(char((length >> 16) & 0xFF));
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(length & 0xFF));
    frame.append(payload);
    frame.append('\0');
    frame.append(char(getXORresult(payload)));
    return frame;
}

uchar ComposeAndParseData::getXORresult(const QByteArray &data)
{
    uchar result = 0;
    for (const char c : data)
        result ^= uchar(c);
    return result;
}

ComposeAndParseData::FrameRead ComposeAndParseData::readFrame(const QByteArray &chunk, int *offset)
{
    const uchar *bytes = reinterpret_cast<const uchar *>(chunk.constData());
    const int size = chunk.size();
    int p = *offset;
    while (p < size && m_dataParserStatus != kStateFrameComplete) {
        switch (m_dataParserStatus) {
        case 0: {
            const void *head = std::memchr(bytes + p, kFrameHead1, size_t(size - p));
            if (!head) {
                p = size;
                break;
            }
            p = int(static_cast<const uchar *>(head) - bytes) + 1;
            m_dataParserStatus = 1;
            break;
        }
        case 1: {
            const uchar byte = bytes[p++];
            // Noise that ends in FA must not hide the frame that follows.
            if (byte == kFrameHead2)
                m_dataParserStatus = 2;
            else if (byte != kFrameHead1)
                m_dataParserStatus = 0;
            break;
        }
        case 2:
            m_frameCommand = bytes[p++] << 8;
            m_dataParserStatus = 3;
            break;
        case 3:
            m_frameCommand += bytes[p++];
            m_dataParserStatus = 4;
            break;
        case 4:
            m_frameType = bytes[p++];
            m_dataParserStatus = 5;
            break;
        case 5:
            m_frameLength = quint32(bytes[p++]) << 24;
            m_dataParserStatus = 6;
            break;
        case 6:
            m_frameLength |= quint32(bytes[p++]) << 16;
            m_dataParserStatus = 7;
            break;
        case 7:
            m_frameLength |= quint32(bytes[p++]) << 8;
            m_dataParserStatus = 8;
            break;
        case 8:
            m_frameLength |= quint32(bytes[p++]);
            m_framePayload.clear();
            m_pendingLength = m_frameLength;
            if (m_frameLength > kMaxFrameLength) {
                qDebug().noquote() << QStringLiteral("lan frame length %1 over %2, frame dropped")
                                              .arg(m_frameLength)
                                              .arg(kMaxFrameLength);
                m_pendingLength = 0;
                m_dataParserStatus = kStateSearching;
                // The owner hears of it before anything behind it is read.
                *offset = p;
                return FrameRead::LengthOverBound;
            }
            m_dataParserStatus = m_frameLength == 0 ? kStateFrameComplete : kStateCollecting;
            break;
        case kStateCollecting: {
            const quint32 take = qMin(m_pendingLength, quint32(size - p));
            m_framePayload.append(chunk.constData() + p, int(take));
            p += int(take);
            m_pendingLength -= take;
            if (m_pendingLength == 0)
                m_dataParserStatus = kStateFrameComplete;
            break;
        }
        default:
            // Only setDataParserStatus changes the state from outside, and it
            // takes the reader's own states only.
            m_dataParserStatus = kStateSearching;
            break;
        }
    }
    *offset = p;
    return m_dataParserStatus == kStateFrameComplete ? FrameRead::FrameComplete
                                                     : FrameRead::BytesEnd;
}

QByteArray ComposeAndParseData::doParseTCPDataForByte(const QByteArray &chunk)
{
    int p = 0;
    // A header over the bound is only dropped here: the reading goes on.
    while (readFrame(chunk, &p) == FrameRead::LengthOverBound)
        continue;
    return p >= chunk.size() ? QByteArray() : chunk.mid(p);
}

void ComposeAndParseData::setDataParserStatus(int status)
{
    if (status < kStateSearching || status > kStateFrameComplete) {
        qDebug().noquote() << QStringLiteral("lan parser state %1 ignored").arg(status);
        return;
    }
    if (status == kStateSearching && m_dataParserStatus == kStateFrameComplete)
        releaseFrame();
    m_dataParserStatus = status;
}

void ComposeAndParseData::releaseFrame()
{
    // A session lives as long as its client: of a handled frame it keeps
    // only the request fields, not up to a megabyte of payload, its
    // metrics or the reply.
    m_framePayload = QByteArray();
    m_metricHash = QHash<QString, com_iotMetric>();
    m_metricList = QList<com_iotMetric>();
    m_replyPayload = QByteArray();
}

void ComposeAndParseData::resetDataParser()
{
    m_dataParserStatus = kStateSearching;
    m_pendingLength = 0;
    m_frameLength = 0;
    m_framePayload.clear();
}

QByteArray ComposeAndParseData::frameBody() const
{
    return m_framePayload.left(qMax(0, m_framePayload.size() - kFrameTrailerSize));
}

void ComposeAndParseData::doReplyTCPRequest()
{
    beginMessage();
    // The decoders get the payload alone: the 00 and XOR bytes are no part
    // of the JSON text or of the IotPayload. They read it in place, a
    // megabyte perhaps, while the payload stays as it is.
    const QByteArray body = QByteArray::fromRawData(
        m_framePayload.constData(), qMax(0, m_framePayload.size() - kFrameTrailerSize));
    if (m_frameType == kTypeJson) {
        doParseJsonData(body);
    } else if (m_frameType == kTypeIotPayload) {
        doParseProtobufData(body);
        if (!m_bodyRefused && m_frameCommand == kCmdPutItem && m_ctrl == QLatin1String(kCtrlPut))
            switchItemOnGuiThread(m_object, m_status == QLatin1String(kStatusOn) ? 1 : 0);
    }
}

void ComposeAndParseData::beginMessage()
{
    m_bodyRefused = false;
    m_listRefused = false;
}

void ComposeAndParseData::switchItemOnGuiThread(const QString &itid, int state)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Device commands run on the GUI thread only. A blocking queued call from
    // the GUI thread itself would wait for ever, so that caller goes direct.
    if (!app || QThread::currentThread() == app->thread()) {
        m_itemState->doChangeItemShow(itid, state);
        return;
    }
    ItemAccess *items = m_itemState.get();
    QMetaObject::invokeMethod(
            app, [items, itid, state] { items->doChangeItemShow(itid, state); },
            Qt::BlockingQueuedConnection);
}

QString ComposeAndParseData::doCreateGetItemsAttrJson()
{
    if (m_bodyRefused)
        return QString();
    QJsonArray items;
    if (m_ctrl == QLatin1String(kCtrlGet)) {
        if (!idListFits(QString()))
            return QString();
        items = listedItems(listedStates());
    } else if (m_ctrl == QLatin1String(kCtrlPut) || m_ctrl == QLatin1String(kCtrlReported)) {
        items.append(doCreateItemJson(QString(), QString(), QString(), m_itemId, m_status));
    }
    const QString json = jsonReply(items);
    logReplyJson(logText(json));
    return json;
}

void ComposeAndParseData::logReplyJson(const QString &logged) const
{
    qDebug().noquote() << QStringLiteral("strJson = ") + logged;
}

QVector<int> ComposeAndParseData::listedStates()
{
    QVector<int> states;
    states.reserve(m_valueList.size());
    for (const QJsonValue &element : qAsConst(m_valueList)) {
        if (element.isString())
            states.append(m_itemState->GetItemState(element.toString()));
    }
    return states;
}

QJsonArray ComposeAndParseData::listedItems(const QVector<int> &states) const
{
    QJsonArray items;
    int next = 0;
    for (const QJsonValue &element : m_valueList) {
        if (!element.isString())
            continue;
        items.append(doCreateItemJson(QString(), QString(), QString(), element.toString(),
                                      itemStatusText(states.value(next++))));
    }
    return items;
}

void ComposeAndParseData::setPageMetrics(const QList<com_iotMetric> &pageItems)
{
    // Every item of every page, whatever ids the request listed.
    m_metricList.clear();
    for (const com_iotMetric &item : pageItems)
        m_metricList.append(com_iotMetric{item.metricName, kTypeString, item.metricValue});
}

QByteArray ComposeAndParseData::doGetProTobufData(const QString &json)
{
    m_metricList.clear();
    if (replyRefused()) {
        m_replyPayload.clear();
        return m_replyPayload;
    }
    if (m_ctrl == QLatin1String(kCtrlGet)) {
        setPageMetrics(m_itemState->GetItemList());
    } else if (m_ctrl == QLatin1String(kCtrlPut)) {
        m_metricList.append(com_iotMetric{kMetricStatus, kTypeString,
                                          itemStatusText(m_itemState->GetItemState(m_itemId))});
    } else if (m_ctrl == QLatin1String(kCtrlReported)) {
        m_metricList.append(com_iotMetric{kMetricStatus, kTypeString, m_status});
    }
    m_replyPayload = initIotMetricData(m_metricList, json);
    return m_replyPayload;
}

QByteArray ComposeAndParseData::doCreateItemsReply(int command)
{
    if (command == kCmdPutItem) {
        m_itemId = m_object;
        m_object = QLatin1String(kItemsObject);
    } else if (m_ctrl != QLatin1String(kCtrlGet) || m_object != QLatin1String(kItemsObject)) {
        return QByteArray();
    }
    m_frameType = kTypeIotPayload;
    if (command != kCmdPutItem)
        return listReply(command);
    const QString json = doCreateGetItemsAttrJson();
    // An id list over the bounds gets no reply (the log says why), not a
    // frame with an empty payload.
    if (json.isNull())
        return QByteArray();
    return doCreateData(command, kTypeIotPayload, doGetProTobufData(json));
}

QByteArray ComposeAndParseData::listReply(int command)
{
    if (m_bodyRefused)
        return QByteArray();
    // A session keeps its list, so a client may ask for it again and again
    // with a few bytes, and read the answer as fast as it likes: the answer
    // is the same bytes while nothing in it changed. A list fits as it did
    // when its reply was built.
    const bool sameList = m_listReply && m_listReply->list == m_valueList;
    // An id list over the bounds gets no reply (the log says why), not a
    // frame with an empty payload.
    if (!sameList && !idListFits(QString()))
        return QByteArray();
    // Read as doCreateGetItemsAttrJson and doGetProTobufData read them: the
    // listed states first, then the page items.
    QVector<int> states = listedStates();
    QList<com_iotMetric> pageItems = m_itemState->GetItemList();
    if (sameList && m_listReply->command == command && m_listReply->states == states
        && samePageItems(m_listReply->pageItems, pageItems)) {
        logReplyJson(m_listReply->logged);
        return m_listReply->frame;
    }
    const QString json = jsonReply(listedItems(states));
    auto reply = std::make_unique<ListReply>();
    reply->logged = logText(json);
    logReplyJson(reply->logged);
    setPageMetrics(pageItems);
    m_replyPayload = initIotMetricData(m_metricList, json);
    reply->command = command;
    reply->list = m_valueList;
    reply->states = std::move(states);
    reply->pageItems = std::move(pageItems);
    reply->frame = doCreateData(command, kTypeIotPayload, m_replyPayload);
    if (!m_replyKept) {
        // Built anew each time, the reply takes no room between frames.
        m_listReply.reset();
        return reply->frame;
    }
    m_listReply = std::move(reply);
    return m_listReply->frame;
}

qint64 ComposeAndParseData::keptBytes() const
{
    qint64 bytes = m_valueListBytes;
    for (const QString *text : {&m_blockStatus, &m_ctrl, &m_object, &m_itemId, &m_status, &m_theme,
                                &m_date, &m_startTime, &m_endTime, &m_linkMan, &m_code})
        bytes += 2 * qint64(text->size());
    if (m_listReply) {
        bytes += m_listReply->frame.size() + m_listReply->logged.size() * 2
            + m_listReply->states.size() * qint64(sizeof(int));
        for (const com_iotMetric &item : m_listReply->pageItems)
            bytes += 2 * qint64(item.metricName.size() + item.metricValue.size());
    }
    return bytes;
}

QByteArray ComposeAndParseData::doCreateReportedData(int command, const QString &itemId, int state)
{
    m_frameCommand = command;
    m_frameType = kTypeIotPayload;
    m_ctrl = QLatin1String(kCtrlReported);
    m_object = QLatin1String(kItemsObject);
    m_itemId = itemId;
    m_status = itemStatusText(state);
    const QString json = doCreateGetItemsAttrJson();
    return doCreateData(command, kTypeIotPayload, doGetProTobufData(json));
}
