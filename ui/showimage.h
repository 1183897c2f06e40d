#ifndef SHOWIMAGE_H
#define SHOWIMAGE_H

// Keeps the pairing QR code up to date. The code carries the panel's
// PanelInfo text; the address is polled every 2000 ms, and a change of the
// Wi-Fi state to "COMPLETED" polls at once. Only a new address or a new
// device id rebuilds the text and the image, which goes to the image
// provider that the start-up registers as "CodeImg".
//
// The address and the MAC are the ones the Wi-Fi manager's last status
// query read (its own poll runs every 5000 ms in the Wi-Fi thread): a poll
// here starts no program, so the GUI thread never waits for wpa_cli.
//
// Threads: lives in the GUI thread. The Wi-Fi manager's state signal comes
// from its own thread, queued.

#include <QImage>
#include <QObject>
#include <QString>

class ImageProvider;
class QQmlEngine;
class QTENetworkManager;
class QTimer;
class ReadWriteConfig;

class ShowImage : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIpPollMs = 2000;
    // Width and height of the image, whatever the code's size.
    static constexpr int kImageSize = 200;
    // The smallest code version; the encoder picks a larger one when the
    // text needs it.
    static constexpr int kMinimumVersion = 2;
    // How QML reaches it: the root context property and the image provider
    // id of "image://CodeImg".
    static constexpr const char *kContextProperty = "CodeImage";
    static constexpr const char *kProviderId = "CodeImg";

    // The poll starts at once; its first turn always makes an image, since
    // no real address equals the starting value "127.0.0.1".
    // network: the Wi-Fi manager to read (the singleton when null).
    explicit ShowImage(QObject *parent = nullptr, int ipPollMs = kIpPollMs,
                       QTENetworkManager *network = nullptr);

    // The provider to register with the engine (the engine then owns it).
    ImageProvider *provider() const { return mProvider; }
    // Sets this object on the engine's root context as "CodeImage" and adds
    // the provider as "CodeImg". Once per engine.
    void publish(QQmlEngine *engine);

    // The address of the Wi-Fi manager's last status.
    QString getIp();
    // PanelInfo with this address and the device id of the last poll, as
    // compact JSON.
    QString doCreateJson(const QString &ip);
    // The text's QR code: version 2 at least, error correction level L, 8-bit
    // mode, letter case kept, no quiet zone, black modules on white, scaled
    // nearest-pixel to 200 pixels wide. A null image for an empty text or
    // a text that no code can hold.
    static QImage createQRCode(const QString &text);

public slots:
    void sendimage(const QImage &image);
    void doGetIP();
    // isOnline carries the Wi-Fi state text, such as "COMPLETED".
    void onNetWorkOnlineStates(const QString &isOnline);

private:
    ImageProvider *mProvider;
    ReadWriteConfig *mConfig;
    QTENetworkManager *mNetManager;
    QTimer *mIpTimer;
    QString mLastStatus;
    QString mLastIp;
    QString mLastDeviceId; // the device id of the last image
};

#endif // SHOWIMAGE_H
