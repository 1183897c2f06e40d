/*
 * Builds a throwaway CA and three leaf certificates by running the openssl command line in a
 * temporary folder. generate makes the CA first and then calls makeLeaf for each kind; every
 * command goes through openssl(), which records the failure text in mError. The steps are chained
 * with &&, so the first failure stops the rest and its message is the one kept. baseName ties the
 * files written to the paths that certificateFile and keyFile return.
 */
#include "testcertificates.h"

#include <QFile>
#include <QProcess>

namespace {

QString baseName(TestCertificates::Kind kind)
{
    switch (kind) {
    case TestCertificates::Server:
        return QStringLiteral("server");
    case TestCertificates::WrongHost:
        return QStringLiteral("wronghost");
    case TestCertificates::Untrusted:
        return QStringLiteral("untrusted");
    }
    return QString();
}

// Shared by all the req commands. -nodes leaves the private key unencrypted, so openssl never
// stops to ask for a passphrase.
const QStringList kEcKey = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                            QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

QString TestCertificates::certificateFile(Kind kind) const
{
    return mDir.filePath(baseName(kind) + QStringLiteral(".pem"));
}

QString TestCertificates::keyFile(Kind kind) const
{
    return mDir.filePath(baseName(kind) + QStringLiteral(".key"));
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess p;
    p.setWorkingDirectory(mDir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // waitForFinished is also false when openssl can't be started; errorString then tells why,
    // while the merged output explains a command that ran and failed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        mError = QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

// For the name "server" the signed route leaves server.key, server.ext, server.csr and server.pem;
// the self-signed route needs only the key and the certificate.
bool TestCertificates::makeLeaf(const QString &name, const QString &altNames, bool signedByCa)
{
    const QString subject = QStringLiteral("/CN=localhost");
    if (!signedByCa) {
        // With -x509, req writes a self-signed certificate instead of a request, so the
        // alternative names can be added in the same command.
        return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey
                       + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                     QStringLiteral("-out"), name + QStringLiteral(".pem"),
                                     QStringLiteral("-days"), QStringLiteral("2"),
                                     QStringLiteral("-subj"), subject, QStringLiteral("-addext"),
                                     QStringLiteral("subjectAltName=") + altNames});
    }
    QFile ext(mDir.filePath(name + QStringLiteral(".ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        mError = QStringLiteral("can't write ") + ext.fileName();
        return false;
    }
    ext.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                             "extendedKeyUsage=serverAuth\n")
                  .arg(altNames)
                  .toUtf8());
    // Closing flushes the text to disk before openssl, a separate process, reads it.
    ext.close();
    // The request must exist before the second command can sign it. The extensions come in through
    // -extfile at signing, since the request carries none.
    return openssl(QStringList{QStringLiteral("req")} + kEcKey
                   + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                 QStringLiteral("-out"), name + QStringLiteral(".csr"),
                                 QStringLiteral("-subj"), subject})
        && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                    name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
}

bool TestCertificates::generate()
{
    if (!mDir.isValid()) {
        mError = QStringLiteral("no temporary folder");
        return false;
    }
    const QString local = QStringLiteral("DNS:localhost,IP:127.0.0.1");
    // The CA has to come first: both signed leaves read ca.pem and ca.key. Each bad leaf differs
    // from the server's in one respect, WrongHost in its names and Untrusted in its issuer, so a
    // client's refusal points to that check.
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                 QStringLiteral("-out"), QStringLiteral("ca.pem"),
                                 QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Kelvara Test CA"),
                                 QStringLiteral("-addext"),
                                 QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"),
                                 QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && makeLeaf(baseName(Server), local, true)
        && makeLeaf(baseName(WrongHost), QStringLiteral("DNS:wrong-host.example"), true)
        && makeLeaf(baseName(Untrusted), local, false);
}
