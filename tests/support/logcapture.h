#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

// Captures the Qt log of the whole process (every thread) so that tests can
// assert exact log lines. Messages are passed on to the handler that was
// installed before, so they still show in the test's output.
//
// Create it while the tests run (in initTestCase or in a test function):
// QTest::qExec installs its own handler when it starts, and that would
// replace a handler installed earlier, e.g. by a member of the test class.

#include <QStringList>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Messages so far, trailing line ends removed.
    QStringList lines() const;
    int count(const QString &line) const;
    bool contains(const QString &line) const { return count(line) > 0; }
    // True when any message contains the text.
    bool containsText(const QString &text) const;
    // The messages that start with the text, in order.
    QStringList linesStartingWith(const QString &prefix) const;
    // Waits until the line has been logged at least `times` times.
    bool waitFor(const QString &line, int timeoutMs, int times = 1) const;
    // The same while the calling thread's event loop runs, for lines that
    // objects of this thread log (network replies, queued messages).
    bool waitForInEventLoop(const QString &line, int timeoutMs, int times = 1) const;
    void clear();
};

#endif // LOGCAPTURE_H
