// Random bytes into the bus frame parser: it must never read or write outside
// its frame buffer, whatever arrives on the line.

#include "bus/comreceive.h"
#include "devices/shareprovider.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static comReceive *const receiver = [] {
        qInstallMessageHandler(quiet);
        // The parser prints every frame it takes on standard output: millions
        // of lines in a minute. libFuzzer reports on standard error.
        if (!std::freopen("/dev/null", "w", stdout))
            std::perror("/dev/null");
        // Let sensor reports and Modbus replies through as well.
        setHadModbus(true);
        setHadCanHumiture(true);
        return new comReceive(nullptr);
    }();
    receiver->parseBytes(reinterpret_cast<const char *>(data), int(size));
    // Keep the sensor list from growing without bound across runs.
    while (DelHumitureListFirst() == 0) {
    }
    return 0;
}
