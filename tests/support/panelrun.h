#ifndef PANELRUN_H
#define PANELRUN_H

// The panel program run whole, as a finger on its private X screen would
// drive it: kelvara started in a temporary working folder with the demo's
// setting and content bundles, the test images (each placeholder in its
// name's own colour, demo/placeholder.h) and a "config.xml", its backlight
// node a plain file ("power" in that folder), its platform programs fakes
// and its serial line one the test gives. Its log is collected; the program
// is killed when the object goes.

#include "fakeprograms.h"
#include "tempworkdir.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QStringList>

class PanelRun : public QObject
{
    Q_OBJECT
public:
    PanelRun(const QString &program, const QString &demoRunDir);
    ~PanelRun() override;

    // The demo's "config.xml", for the test to change before start().
    QByteArray demoConfig() const;
    // Puts the demo's bundles, config and a lit backlight into the folder and
    // starts the program; the screensaver's spell is spellMs. False (with
    // the reason in the test's log) when something failed.
    bool start(const QByteArray &config, const QString &serialPort, int spellMs);

    // Kills the program. Test mains end with _exit, which runs no
    // destructor: cleanupTestCase calls this.
    void stop();
    // Starts the program again in the same folder, on the files its last
    // run left there; stop() it first.
    bool startAgain();

    // For the starts that follow: a variable of the program's environment,
    // and a library preloaded into it (LD_PRELOAD).
    void setVariable(const QString &name, const QString &value);
    void preload(const QString &library);

    // A file of the working folder.
    QByteArray workFile(const QString &name) const { return mDir.readFile(name); }

    QByteArray backlight() const;
    bool logged(const QString &text) const { return mOutput.contains(text.toUtf8()); }
    // How often the text appears in the log of every start so far.
    int loggedCount(const QString &text) const { return mOutput.count(text.toUtf8()); }
    // The first line of the log that holds the text, or empty.
    QString loggedLine(const QString &text) const;
    // The program's windows that are shown, as xdotool finds them.
    int visibleWindows() const;

private:
    QString mProgram;
    QString mDemoRunDir;
    QProcessEnvironment mEnvironment = QProcessEnvironment::systemEnvironment();
    FakePrograms mFakes;
    TempWorkDir mDir;
    QProcess mProcess;
    QByteArray mOutput;
};

// Landmarks of the demo's screens: its main page's background colour and a
// point of it that no tile covers, its settings button and the
// administrator code of its config.xml, and a plain corner of the code
// page's first dot (at 260, 211).
extern const QColor kDemoMainPageColour;
extern const QPoint kDemoBackground;
extern const QPoint kDemoSettingsButton;
extern const char kDemoAdminCode[];
extern const QPoint kDemoFirstCodeDot;

// Runs xdotool with the arguments; its output lines, or empty when it failed.
QStringList xdotool(const QStringList &arguments, bool *ok = nullptr);
// The pointer moved to the point, a tap where the pointer is, and both:
// false when xdotool failed.
bool pointerTo(const QPoint &at);
bool tap();
bool tapAt(const QPoint &at);
// The colour of the X screen at the point.
QColor screenColour(const QPoint &at);
// Where a finger taps a key of the code page's keypad (658 x 256 at the
// bottom centre of the screen, six keys a row 10 apart, two rows of 118).
QPoint codeKeyCentre(char key);

#endif // PANELRUN_H
