#ifndef EVENTPRESS_H
#define EVENTPRESS_H

// The application-wide input filter: installed on the application object, it
// sees the input of every window. A mouse press, a mouse move or a key press
// counts as activity: it restarts the screensaver's spell in the normal
// state, and wakes the panel otherwise. Waking from the clock or the dark
// screen with the screensaver setting on swallows the touch, so that it
// reaches no page; with the setting off the waking touch is delivered too.

#include "ui/screensavectrl.h"

#include <QObject>

class ReadWriteConfig;

class eventpress : public QObject
{
public:
    // Creates the screensaver; with the setting on its spell starts at once,
    // with it off at the first counted event.
    explicit eventpress(const ScreenSaveOptions &options = ScreenSaveOptions());
    ~eventpress() override;
    eventpress(const eventpress &) = delete;
    eventpress &operator=(const eventpress &) = delete;

    screensavectrl *saveCtrl() const { return mSaveCtrl; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    screensavectrl *mSaveCtrl = nullptr;
    ReadWriteConfig *mConfig = nullptr;
};

#endif // EVENTPRESS_H
