#ifndef TESTMAIN_H
#define TESTMAIN_H

// Test mains for scenarios whose threads never stop. The process ends with
// _exit once the tests are done, so that static objects are not destroyed
// under running threads; under AddressSanitizer the leak check runs first.

#include "emulation.h"
#include "tempworkdir.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

inline int kelvaraTestExit(int rc)
{
    fflush(stdout);
    fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    if (__lsan_do_recoverable_leak_check() != 0 && rc == 0)
        rc = 1;
#endif
    TempWorkDir::removeLeftovers();
    _exit(rc);
}

#define KELVARA_TEST_MAIN_WITH(AppClass, TestObject)                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return kelvaraTestExit(QTest::qExec(&tc, argc, argv));                                     \
    }

// For the device layer, the stores and the network: no GUI.
#define KELVARA_TEST_MAIN(TestObject) KELVARA_TEST_MAIN_WITH(QCoreApplication, TestObject)
// For QML and images (offscreen platform).
#define KELVARA_GUI_TEST_MAIN(TestObject) KELVARA_TEST_MAIN_WITH(QGuiApplication, TestObject)

#endif // TESTMAIN_H
