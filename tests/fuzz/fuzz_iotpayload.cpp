// Random bytes as an MQTT request on each of the panel's request topics, and
// as a JSON body on their own: the IotPayload reader, the JSON request
// fields and the request handlers must never read or write outside a buffer
// or fail on what a remote client sends.

#include "fuzzcodec.h"

#include <cstddef>
#include <cstdint>

namespace {

const char *const kTopics[] = {
        "$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs",
        "$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs/0x0101",
        "$EDC/vorna/A0B1C2D3E4F5/panel/GET/page/3",
        "$EDC/vorna/A0B1C2D3E4F5/panel/PUT/switchs/0x0203",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto codecObject = fuzzCodec();
    ComposeAndParseData &codec = *codecObject;

    const char *topic = kTopics[data[0] % (sizeof kTopics / sizeof *kTopics)];
    const QByteArray message(reinterpret_cast<const char *>(data + 1), int(size - 1));
    codec.doParseData(message, QString::fromLatin1(topic));
    // The bytes as a body of their own reach the JSON parser directly.
    codec.doParseJsonData(message);
    codec.doCreateGetItemsAttrJson();
    return 0;
}
