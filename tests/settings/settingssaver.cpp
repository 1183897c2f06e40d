// The panel during a save, for tests that kill it on the way: loads a
// settings file, sets the administrator code and saves.
//   kelvara_settingssaver <settings file> <code>
// Exits 0 when the save went through, 1 when it failed.

#include "core/readwriteconfig.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    ReadWriteConfig store(QString::fromLocal8Bit(argv[1]));
    store.setPassword(QString::fromLocal8Bit(argv[2]));
    return store.saveConfig() == 0 ? 0 : 1;
}
