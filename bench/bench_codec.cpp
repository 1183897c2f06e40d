// The message codec: building and reading a get reply for 50 items (MQTT and
// LAN), and the LAN stream reader's throughput, over a small item table.

#include "itemtable.h"
#include "network/composeandparsedata.h"

#include <google/protobuf/stubs/logging.h>

#include <QCoreApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Fills five groups of ten ids. The benchmark names carry the 50 as plain text and don't follow a
// change here.
const int kItems = 50;

// Drops Qt's messages, so that writing log lines doesn't count in the timed loops.
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Ten ids to a group, both parts as two decimal digits despite the 0x: 0 gives 0x0100, 49 gives
// 0x0509.
QString itemId(int i)
{
    return QString("0x%1%2").arg(i / 10 + 1, 2, 10, QLatin1Char('0')).arg(i % 10, 2, 10, QLatin1Char('0'));
}

// The codec takes ownership of the table. Each call makes an independent pair, with item states
// alternating 0 and 1.
std::unique_ptr<ComposeAndParseData> codecWithItems()
{
    auto table = std::make_unique<ItemTable>();
    for (int i = 0; i < kItems; ++i)
        table->addItem(i / 10 + 1, itemId(i), i % 2);
    return std::make_unique<ComposeAndParseData>(std::move(table));
}

QByteArray getRequest(ComposeAndParseData &codec)
{
    return codec.initIotMetricData({{"request.id", "", "R1"}, {"requester.client.id", "", "C1"}},
                                   QString());
}

// MQTT GET switchs: decode the request, list every item, encode the reply.
void BM_MqttGetReplyEncode50(benchmark::State &state)
{
    auto codec = codecWithItems();
    // Encoded once up front, so the loop times only the decoding of the request and the making of
    // the reply.
    const QByteArray request = getRequest(*codec);
    const QString topic = "$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs";
    for (auto _ : state) {
        codec->doParseData(request, topic);
        benchmark::DoNotOptimize(codec->replyPayload());
    }
    state.counters["reply_bytes"] = double(codec->replyPayload().size());
}
BENCHMARK(BM_MqttGetReplyEncode50);

// Reading such a reply back: 50 metrics into the metric table.
void BM_GetReplyDecode50(benchmark::State &state)
{
    auto codec = codecWithItems();
    codec->doParseData(getRequest(*codec), "$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs");
    const QByteArray reply = codec->replyPayload();
    // A second codec does the reading, so the timed one has not built the reply itself; the first
    // only supplies the bytes.
    auto reader = codecWithItems();
    for (auto _ : state) {
        reader->doParseProtobufData(reply);
        benchmark::DoNotOptimize(reader->metrics());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}
BENCHMARK(BM_GetReplyDecode50);

// LAN 0x0301 for 50 ids: JSON body, IotPayload and frame.
void BM_LanGetReply50(benchmark::State &state)
{
    auto codec = codecWithItems();
    // The request fields are set directly instead of being parsed from a frame, so only the
    // reply's making is timed.
    codec->m_ctrl = "get";
    codec->m_object = "items";
    for (int i = 0; i < kItems; ++i)
        codec->m_valueList.append(itemId(i));
    QByteArray frame;
    for (auto _ : state) {
        const QString json = codec->doCreateGetItemsAttrJson();
        frame = ComposeAndParseData::doCreateData(0x0301, 3, codec->doGetProTobufData(json));
        benchmark::DoNotOptimize(frame);
    }
    state.counters["frame_bytes"] = double(frame.size());
}
BENCHMARK(BM_LanGetReply50);

// The stream reader over 4 KiB reads: file-block-sized frames (arg 1300) or
// small request frames (arg 60).
void BM_StreamReader(benchmark::State &state)
{
    const int payloadSize = int(state.range(0));
    QByteArray stream;
    // Adds whole frames until 256 KiB is reached. The stream therefore ends on a frame edge, and
    // the next pass can start over with the same codec.
    while (stream.size() < 256 * 1024)
        stream += ComposeAndParseData::doCreateData(0x0206, 2, QByteArray(payloadSize, 'b'));
    QList<QByteArray> reads;
    // Cuts without regard to frame edges, so a frame may begin in one read and end in the next.
    // The last piece may be shorter.
    for (int at = 0; at < stream.size(); at += 4096)
        reads << stream.mid(at, 4096);
    auto codec = codecWithItems();
    int64_t frames = 0;
    for (auto _ : state) {
        for (const QByteArray &read : reads) {
            QByteArray rest = codec->doParseTCPDataForByte(read);
            // A call completes at most one frame and returns the bytes after it. The status is
            // reset before those go back in; the loop ends when nothing is left or the rest holds
            // no complete frame.
            while (codec->getDataParserStatus() == ComposeAndParseData::kStateFrameComplete) {
                ++frames;
                codec->setDataParserStatus(0);
                if (rest.isEmpty())
                    break;
                rest = codec->doParseTCPDataForByte(rest);
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    // kIsRate divides the count by the elapsed time, giving frames per second.
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamReader)->Arg(1300)->Arg(60);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // A null handler silences protobuf's own log, which doesn't pass through Qt's handler.
    google::protobuf::SetLogHandler(nullptr);
    // Takes the benchmark flags out of the arguments and must precede the run, which obeys them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
