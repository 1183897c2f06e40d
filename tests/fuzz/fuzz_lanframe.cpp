// Random bytes into the LAN stream reader, cut into chunks as TCP might, and
// every complete frame decoded and answered as the session worker does: no
// read or write outside a buffer, no frame longer than its length field or
// the reader's limit, whatever a client sends.

#include "fuzzcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto codecObject = fuzzCodec();
    ComposeAndParseData &codec = *codecObject;

    // The first byte sets the chunk size: 1 to 256 bytes a read.
    const int chunkSize = int(data[0]) + 1;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    for (int at = 0; at < stream.size(); at += chunkSize) {
        QByteArray rest = codec.doParseTCPDataForByte(stream.mid(at, chunkSize));
        for (;;) {
            check(quint32(codec.framePayload().size()) <= ComposeAndParseData::kMaxFrameLength);
            if (codec.getDataParserStatus() != ComposeAndParseData::kStateFrameComplete)
                break;
            check(quint32(codec.framePayload().size()) == codec.frameLength());
            codec.doReplyTCPRequest();
            const QString json = codec.doCreateGetItemsAttrJson();
            ComposeAndParseData::doCreateData(codec.m_frameCommand, 3,
                                              codec.doGetProTobufData(json));
            codec.setDataParserStatus(0);
            if (rest.isEmpty())
                break;
            rest = codec.doParseTCPDataForByte(rest);
        }
        check(rest.isEmpty());
    }
    return 0;
}
