#ifndef TESTCERTIFICATES_H
#define TESTCERTIFICATES_H

// Certificates made by openssl at test time, in a temporary folder:
// - a test CA (the one a client trusts through its CA file);
// - "server": signed by the CA for localhost and 127.0.0.1;
// - "wronghost": signed by the CA, but for another host name only;
// - "untrusted": self-signed for localhost and 127.0.0.1.
// Keys are P-256 EC keys in PEM.

#include <QString>
#include <QTemporaryDir>

class TestCertificates
{
public:
    enum Kind { Server, WrongHost, Untrusted };

    TestCertificates() = default;
    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

    // Runs openssl; false, with error(), when it can't.
    bool generate();
    QString error() const { return mError; }
    // Removes the files. Test mains end with _exit, which runs no
    // destructor: call it from cleanupTestCase.
    void removeFiles() { mDir.remove(); }

    QString caFile() const { return mDir.filePath(QStringLiteral("ca.pem")); }
    QString certificateFile(Kind kind) const;
    QString keyFile(Kind kind) const;

private:
    bool openssl(const QStringList &arguments);
    bool makeLeaf(const QString &name, const QString &altNames, bool signedByCa);

    QTemporaryDir mDir;
    QString mError;
};

#endif // TESTCERTIFICATES_H
