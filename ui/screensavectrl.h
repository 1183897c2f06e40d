#ifndef SCREENSAVECTRL_H
#define SCREENSAVECTRL_H

// The screensaver and the backlight: after a spell without input the panel
// shows its clock window, after a second spell it switches the backlight off
// (with the screensaver setting off it goes dark after the first spell, with
// the clock window behind). The clock window also carries the meeting card;
// a tap on it opens the code window with the meeting's code.
//
// States (srcflag): 0 normal, 1 clock screensaver, 2 backlight off.
// setScreenSaveState also takes 3: dark screen with the clock window behind,
// which leaves srcflag at 2.
//
// Both windows are separate top-level views, each with its own QML engine
// and so its own ItemState element; they are made once and only shown and
// hidden. Everything runs on the GUI thread.
//
// When the panel has been left (the clock or the dark screen comes after a
// spell in the normal state), every other window of the program whose root
// has a function panelIdle() is told: the main window closes the pages that
// need a code there, one per call, and answers true while it closed one.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QQuickView;
class ReadWriteConfig;

// What the panel uses; tests put their own pages, node and spell here.
struct ScreenSaveOptions
{
    static constexpr int kTimeoutMs = 30000;
    static constexpr const char *kBacklightPath = "/sys/class/aml_bl/power";
    static constexpr const char *kClockPageUrl = "qrc:/ClockPage.qml";
    static constexpr const char *kCodePageUrl = "qrc:/InputPasswordPage.qml";

    QUrl clockPage{QString::fromLatin1(kClockPageUrl)};
    QUrl codePage{QString::fromLatin1(kCodePageUrl)};
    QString backlightPath = QString::fromLatin1(kBacklightPath);
    int timeoutMs = kTimeoutMs;
};

class screensavectrl : public QObject
{
    Q_OBJECT
public:
    explicit screensavectrl(const ScreenSaveOptions &options = ScreenSaveOptions());
    ~screensavectrl() override;
    screensavectrl(const screensavectrl &) = delete;
    screensavectrl &operator=(const screensavectrl &) = delete;

    // Stops the inactivity timer and starts it again with ms.
    void resatrtimer(int ms);
    // The spell of inactivity that every restart uses.
    int timeoutMs() const { return mTimeoutMs; }
    // Time left of the running spell in ms, -1 while the timer is stopped.
    int remainingTime() const { return mSaveTimer.remainingTime(); }
    int getsrcflag() const { return srcflag; }
    // Writes "1" (on) or "0" (off) to the backlight node; other values write nothing.
    void setpannelbacklight(int on);
    void setScreenSaveState(int state);

private slots:
    void screensaveTimeoutSlot();
    // The meeting card was tapped; msg is the meeting's code.
    void changeViewSlot(const QString &msg);
    // The code window closes: "hide" after a right code, "destroy" from its
    // return button.
    void doHideInputPassWorkSlot(const QString &msg);

private:
    static QQuickView *createView(const QUrl &url);
    void tellPanelIdle();
    void showView(QQuickView *view);
    void hideCodeWindow();

    int srcflag = 0;
    bool mPwdShown = false;
    QQuickView *mClockView = nullptr;
    QObject *mClockRoot = nullptr;
    QQuickView *mPwdView = nullptr;
    QObject *mPwdRoot = nullptr;
    ReadWriteConfig *mConfig = nullptr;
    QTimer mSaveTimer;
    const QString mBacklightPath;
    const int mTimeoutMs;
};

#endif // SCREENSAVECTRL_H
