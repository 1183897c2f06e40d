/*
 * Turns application input into screensaver calls, chosen by the controller's flag (0 normal, 1
 * clock, 2 dark) and the stored setting.
 */
#include "ui/eventpress.h"

#include "core/readwriteconfig.h"

#include <QEvent>

eventpress::eventpress(const ScreenSaveOptions &options)
    : QObject(nullptr)
{
    mConfig = ReadWriteConfig::GetInstance();
    mSaveCtrl = new screensavectrl(options);
    // With the setting off, no timer runs until the first counted event.
    if (mConfig->getLocalScreenSave() == 1)
        mSaveCtrl->resatrtimer(mSaveCtrl->timeoutMs());
}

eventpress::~eventpress()
{
    delete mSaveCtrl;
}

bool eventpress::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here: anything but the three
    // kinds of input goes on after the type test alone.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);

    const int flag = mSaveCtrl->getsrcflag();
    if (flag == 0) {
        mSaveCtrl->resatrtimer(mSaveCtrl->timeoutMs());
        return false;
    }
    // State 0 also relights a dark panel, so no separate backlight call is needed.
    if (mConfig->getLocalScreenSave() != 1) {
        mSaveCtrl->setScreenSaveState(0);
        return false;
    }
    // From the dark the first touch leads to the clock, and state 1 doesn't switch the light on
    // itself.
    if (flag == 2) {
        mSaveCtrl->setpannelbacklight(1);
        mSaveCtrl->setScreenSaveState(1);
    } else {
        mSaveCtrl->setScreenSaveState(0);
    }
    return true;
}
