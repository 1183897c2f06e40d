#ifndef FUZZCODEC_H
#define FUZZCODEC_H

// What the message codec's fuzz targets share: silent logs (millions of
// lines a minute otherwise) and a codec over a small item table.

#include "itemtable.h"
#include "network/composeandparsedata.h"

#include <google/protobuf/stubs/logging.h>

#include <QtGlobal>

#include <memory>

inline void quietFuzzLog(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// A fresh codec per input, so that no input depends on the one before. The
// first call silences the logs.
inline std::unique_ptr<ComposeAndParseData> fuzzCodec()
{
    static const bool quiet = [] {
        qInstallMessageHandler(quietFuzzLog);
        google::protobuf::SetLogHandler(nullptr);
        return true;
    }();
    (void)quiet;
    auto table = std::make_unique<ItemTable>();
    table->addItem(1, "0x0101", 1);
    table->addItem(1, "0x0102", 0);
    table->addItem(2, "0x0203", 0);
    return std::make_unique<ComposeAndParseData>(std::move(table));
}

#endif // FUZZCODEC_H
