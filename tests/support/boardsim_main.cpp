// kelvara_boardsim: a relay board and bus sensors on a pseudo-terminal, for
// running the panel without its hardware (./scripts/run-demo.sh).
//
//     kelvara_boardsim [--sensor ADDRESS:CELSIUS:PERCENT]... [--interval MS] [--drift]
//
// Sensors report every interval (2000 ms unless given); with --drift their
// readings wander a little from report to report.
// The first line on standard output is "pty: " and the device to give the
// panel (KELVARA_SERIAL_PORT); then one line per frame, "received: " or
// "sent: " and its bytes in hexadecimal. Runs until SIGINT or SIGTERM.

#include "boardsim.h"

#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {

void usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s [--sensor ADDRESS:CELSIUS:PERCENT]... [--interval MS] [--drift]\n",
                 program);
}

bool parseSensor(const char *text, BoardSimulator::Sensor *sensor)
{
    const QStringList parts = QString::fromLocal8Bit(text).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    bool ok3 = false;
    const uint address = parts.at(0).toUInt(&ok1, 0);
    sensor->temperature = parts.at(1).toDouble(&ok2);
    sensor->humidity = parts.at(2).toDouble(&ok3);
    sensor->address = uchar(address);
    return ok1 && ok2 && ok3 && address > 0 && address < 0xFF && sensor->humidity >= 0
        && sensor->humidity < 100 && sensor->temperature > -100 && sensor->temperature < 100;
}

} // namespace

int main(int argc, char *argv[])
{
    // The worker threads inherit this mask, so only sigwait below sees the
    // signals that end the program.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    BoardSimulator board;
    int interval = 2000;
    bool drift = false;
    for (int i = 1; i < argc; ++i) {
        BoardSimulator::Sensor sensor;
        if (std::strcmp(argv[i], "--sensor") == 0 && i + 1 < argc && parseSensor(argv[i + 1], &sensor)) {
            board.addSensor(sensor);
            ++i;
        } else if (std::strcmp(argv[i], "--drift") == 0) {
            drift = true;
        } else if (std::strcmp(argv[i], "--interval") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            interval = std::atoi(argv[++i]);
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    if (!board.isValid()) {
        std::fprintf(stderr, "kelvara_boardsim: no pseudo-terminal\n");
        return 1;
    }
    board.setFrameLog([](const char *direction, const QByteArray &frame) {
        std::printf("%s: %s\n", direction, qPrintable(BoardSimulator::hex(frame)));
    });
    std::printf("pty: %s\n", qPrintable(board.portName()));
    board.start(interval, drift);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    board.stop();
    return 0;
}
