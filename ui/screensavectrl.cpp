#include "ui/screensavectrl.h"

#include "core/readwriteconfig.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QVariant>
#include <QWindow>

namespace {

// The clock page's property that follows the backlight.
const char kBacklightProperty[] = "backlightOn";
// The function of a window's root that hears that the panel has been left.
const char kPanelIdleFunction[] = "panelIdle";
// More pages than any chain of pages holds: a window that keeps answering
// true is not asked forever.
const int kPanelIdleSteps = 64;

} // namespace

screensavectrl::screensavectrl(const ScreenSaveOptions &options)
    : QObject(nullptr),
      mBacklightPath(options.backlightPath),
      mTimeoutMs(options.timeoutMs)
{
    mClockView = createView(options.clockPage);
    mClockRoot = mClockView->rootObject();
    mPwdView = createView(options.codePage);
    mPwdRoot = mPwdView->rootObject();

    mSaveTimer.setSingleShot(true);
    // A page that failed to load leaves its window empty and has no signal
    // to connect.
    if (mPwdRoot)
        connect(mPwdRoot, SIGNAL(inputCallBack(QString)), this,
                SLOT(doHideInputPassWorkSlot(QString)));
    if (mClockRoot)
        connect(mClockRoot, SIGNAL(qmlSignal(QString)), this, SLOT(changeViewSlot(QString)));
    connect(&mSaveTimer, &QTimer::timeout, this, &screensavectrl::screensaveTimeoutSlot);
    mConfig = ReadWriteConfig::GetInstance();
}

screensavectrl::~screensavectrl()
{
    // The panel keeps its screensaver for good; tests make and drop theirs.
    delete mPwdView;
    delete mClockView;
}

QQuickView *screensavectrl::createView(const QUrl &url)
{
    auto *view = new QQuickView(url);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // A page that failed to load leaves a dark window, as the panel's own.
    view->setColor(Qt::black);
    view->setFlags(view->flags() | Qt::FramelessWindowHint);
    if (view->screen())
        view->setGeometry(view->screen()->geometry());
    view->hide();
    return view;
}

void screensavectrl::showView(QQuickView *view)
{
    view->show();
    // The main window was made after these two; bring the shown one above
    // it. An offscreen platform has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        view->raise();
}

void screensavectrl::hideCodeWindow()
{
    mPwdShown = false;
    mPwdView->hide();
}

void screensavectrl::tellPanelIdle()
{
    const QByteArray signature = QByteArray(kPanelIdleFunction) + "()";
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window == mClockView || window == mPwdView)
            continue;
        // A QML window (the main ApplicationWindow) is its own root; a view
        // holds its root.
        QObject *root = window;
        if (auto *view = qobject_cast<QQuickView *>(window))
            root = view->rootObject();
        if (!root || root->metaObject()->indexOfMethod(signature.constData()) < 0)
            continue;
        // The window closes its pages one at a time and answers true while
        // it closed one. What it destroyed is deleted before it is asked
        // again, so that it finds its pages as the last close left them.
        for (int step = 0; step < kPanelIdleSteps; ++step) {
            QVariant closedOne;
            QMetaObject::invokeMethod(root, kPanelIdleFunction, Q_RETURN_ARG(QVariant, closedOne));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!closedOne.toBool())
                break;
        }
    }
}

void screensavectrl::resatrtimer(int ms)
{
    mSaveTimer.stop();
    mSaveTimer.start(ms);
}

void screensavectrl::setpannelbacklight(int on)
{
    // The clock page neither refreshes nor draws in the dark, and catches up
    // as the light comes back; a page without the property ignores it.
    if (mClockRoot && (on == 0 || on == 1))
        mClockRoot->setProperty(kBacklightProperty, on == 1);
    // The node belongs to the backlight driver: it is written, never created.
    QFile file(mBacklightPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::ExistingOnly)) {
        qDebug() << "setpannelbacklight open fail...";
        return;
    }
    if (on == 1) {
        file.write("1");
        qDebug() << "setpannelbacklight set 1...";
    } else if (on == 0) {
        file.write("0");
        qDebug() << "setpannelbacklight set 0...";
    }
    file.close();
}

void screensavectrl::setScreenSaveState(int state)
{
    switch (state) {
    case 0: {
        QVariant shown;
        if (mClockRoot)
            QMetaObject::invokeMethod(mClockRoot, "getShowAttrFunction",
                                      Q_RETURN_ARG(QVariant, shown),
                                      Q_ARG(QVariant, QStringLiteral("Hello for C++")));
        // While a meeting card is shown the clock window stays above the main page.
        if (shown == QVariant(1)) {
            qDebug().noquote() << QStringLiteral("rValue 1 = ") + shown.toString();
        } else {
            qDebug().noquote() << QStringLiteral("rValue 2 = ") + shown.toString();
            mClockView->hide();
        }
        if (srcflag == 2)
            setpannelbacklight(1);
        srcflag = 0;
        resatrtimer(mTimeoutMs);
        break;
    }
    case 1:
        showView(mClockView);
        if (mPwdShown)
            hideCodeWindow();
        srcflag = 1;
        resatrtimer(mTimeoutMs);
        break;
    case 2:
        srcflag = 2;
        mSaveTimer.stop();
        setpannelbacklight(0);
        break;
    case 3:
        srcflag = 2;
        mSaveTimer.stop();
        showView(mClockView);
        if (mPwdShown)
            hideCodeWindow();
        setpannelbacklight(0);
        break;
    default:
        break;
    }
}

void screensavectrl::screensaveTimeoutSlot()
{
    if (srcflag == 0) {
        qDebug() << "screensaveTimeout screensave...";
        setScreenSaveState(mConfig->getLocalScreenSave() == 1 ? 1 : 3);
        // Under the clock or the dark screen now, out of sight.
        tellPanelIdle();
    } else if (srcflag == 1) {
        qDebug() << "screensaveTimeout close bl...";
        setScreenSaveState(2);
    }
}

void screensavectrl::changeViewSlot(const QString &msg)
{
    mClockView->hide();
    if (msg.size() != 4)
        return;
    mPwdShown = true;
    showView(mPwdView);
    if (mPwdRoot)
        QMetaObject::invokeMethod(mPwdRoot, "doInputPassWorkFun", Q_ARG(QVariant, msg));
}

void screensavectrl::doHideInputPassWorkSlot(const QString &msg)
{
    hideCodeWindow();
    if (msg == QLatin1String("destroy"))
        showView(mClockView);
    srcflag = 0;
    resatrtimer(mTimeoutMs);
}
