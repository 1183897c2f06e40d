// The contract between the compiled-in QML and the resource bundles: the
// demo's image list names exactly the "private_" images that the compiled-in
// QML uses, its images bundle holds each of them, the demo bundles provide
// the main page and the five list models, and no bundle file shadows a
// compiled-in file (bundles and compiled-in files share the resource root).

#include "testmain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QtTest>

namespace {

// Folder of the built .rcc files, fixed at compile time; the source tree, in contrast, is looked
// up at run time by sourceDir().
const QString kRunDir = QStringLiteral(KELVARA_DEMO_RUN_DIR);

// The environment variable has to be set. When it is not, the paths below start at the file system
// root, and with no list there initTestCase() stops on an empty list.
QString sourceDir()
{
    return qEnvironmentVariable("KELVARA_SOURCE_DIR");
}

// Every name of the image list, in file order.
QStringList listedImages()
{
    QFile file(sourceDir() + QStringLiteral("/demo/images.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Cuts a trailing size off an entry, so "private_a.png 168x128" becomes "private_a.png". The $
    // works because each line is trimmed first; an entry without a size passes unchanged.
    const QRegularExpression size(QStringLiteral("\\s+\\d+x\\d+$"));
    QStringList names;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        line.remove(size);
        // Repeated names are kept on purpose of the later check: everyListedImageIsNamedByTheQml()
        // finds duplicates by comparing this list's length with that of a set.
        names << line;
    }
    return names;
}

// The string literals of every QML document and script under qml/.
QSet<QString> qmlLiterals()
{
    // One alternative per quote style. A backslash is taken together with the character after it,
    // so \" does not end a literal, and neither form runs over a line break, so a stray quote
    // upsets only its own line. Escapes stay undecoded, and quoted text inside comments counts
    // too.
    static const QRegularExpression literal(
        QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\"|'((?:[^'\\\\\\n]|\\\\.)*)'"));
    QSet<QString> out;
    QDirIterator it(sourceDir() + QStringLiteral("/qml"), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = literal.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            // Only the group of the alternative that matched is set; the other one is null.
            out << (m.captured(1).isNull() ? m.captured(2) : m.captured(1));
        }
    }
    return out;
}

bool isImageName(const QString &s)
{
    return s.startsWith(QLatin1String("private_")) && s.endsWith(QLatin1String(".png"));
}

// A name built in the code as prefix + number + suffix, such as
// "private_tt_" + digit + ".png".
bool isComposedName(const QString &name, const QSet<QString> &literals)
{
    // Tries each pair of literals as the two halves. They may come from different files, since the
    // set no longer knows where a literal stood. Complete image names are ruled out as halves.
    // With "private_tt_" (11 characters) and ".png" (4), the 16 characters of "private_tt_5.png"
    // leave "5" in the middle, a number, so the name counts as composed.
    for (const QString &prefix : literals) {
        if (!prefix.startsWith(QLatin1String("private_")) || prefix.endsWith(QLatin1String(".png"))
            || !name.startsWith(prefix))
            continue;
        for (const QString &suffix : literals) {
            // The length test leaves at least one character for the number and keeps prefix and
            // suffix from overlapping.
            if (!suffix.endsWith(QLatin1String(".png")) || suffix.startsWith(QLatin1String("private_"))
                || !name.endsWith(suffix) || name.size() <= prefix.size() + suffix.size())
                continue;
            const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
            static const QRegularExpression number(QStringLiteral("^\\d+$"));
            if (number.match(middle).hasMatch())
                return true;
        }
    }
    return false;
}

// Paths come back without the root but with their leading slash: ":/check_images/a.png" under
// ":/check_images" gives "/a.png". This lets files mounted under different roots be compared with
// each other.
QSet<QString> filesUnder(const QString &root)
{
    QSet<QString> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size());
    return out;
}

} // namespace

// initTestCase() fills the three sets of names once and the tests only read them. Each test mounts
// a bundle under a prefix of its own and unmounts it again, so no test sees another's files.
class BundleContractTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyImageTheQmlNamesIsListed();
    void everyListedImageIsNamedByTheQml();
    void imagesBundleHoldsEveryListedImage();
    void demoBundlesProvideMainPageAndModels();
    void noBundleFileShadowsACompiledInFile_data();
    void noBundleFileShadowsACompiledInFile();

private:
    QStringList mListed;
    QSet<QString> mLiterals;
    QSet<QString> mCompiledIn;
};

// The checks here keep the later tests from passing on nothing: an empty image list, a scan that
// found no literals or an empty resource tree would otherwise leave their loops without work. If
// one fails, Qt Test skips the tests.
void BundleContractTest::initTestCase()
{
    mListed = listedImages();
    QVERIFY(!mListed.isEmpty());
    mLiterals = qmlLiterals();
    QVERIFY(mLiterals.contains(QStringLiteral("Spagemain.qml")));
    // The compiled-in files, before any bundle is mounted anywhere.
    mCompiledIn = filesUnder(QStringLiteral(":"));
    QVERIFY(mCompiledIn.contains(QStringLiteral("/main.qml")));
    QVERIFY(mCompiledIn.contains(QStringLiteral("/support.js")));
    QVERIFY(mCompiledIn.contains(QStringLiteral("/Font/fontawesome-webfont.ttf")));
}

// Looks at complete names only. A prefix such as "private_tt_" is no image name, so composed names
// are checked in the other direction alone.
void BundleContractTest::everyImageTheQmlNamesIsListed()
{
    const QSet<QString> listed(mListed.cbegin(), mListed.cend());
    QStringList missing;
    for (const QString &literal : qAsConst(mLiterals)) {
        if (isImageName(literal) && !listed.contains(literal))
            missing << literal;
    }
    // A QSet has no fixed order; sorting keeps the message the same from run to run.
    missing.sort();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("add to demo/images.txt: ") + missing.join(QStringLiteral(", "))));
}

void BundleContractTest::everyListedImageIsNamedByTheQml()
{
    QStringList unused;
    for (const QString &name : qAsConst(mListed)) {
        if (!mLiterals.contains(name) && !isComposedName(name, mLiterals))
            unused << name;
    }
    QVERIFY2(unused.isEmpty(), qPrintable(QStringLiteral("no compiled-in QML names: ")
                                          + unused.join(QStringLiteral(", "))));
    // The sizes differ as soon as a name is listed twice.
    QCOMPARE(QSet<QString>(mListed.cbegin(), mListed.cend()).size(), mListed.size());
}

void BundleContractTest::imagesBundleHoldsEveryListedImage()
{
    // Under a separate prefix the listing holds the bundle's files alone; at the resource root it
    // would include the compiled-in ones.
    const QString root = QStringLiteral("/check_images");
    QVERIFY(QResource::registerResource(kRunDir + QStringLiteral("/images.rcc"), root));
    const QSet<QString> files = filesUnder(QStringLiteral(":") + root);
    // Unmounted before the checks, because a failing QVERIFY2 returns at once and would leave the
    // bundle mounted. File and root must be the same as at registration.
    QResource::unregisterResource(kRunDir + QStringLiteral("/images.rcc"), root);
    for (const QString &name : qAsConst(mListed))
        QVERIFY2(files.contains(QLatin1Char('/') + name), qPrintable(name));
    // Given that each listed name was found and none is repeated, equal counts mean that the
    // bundle holds no further file.
    QCOMPARE(files.size(), mListed.size());
}

void BundleContractTest::demoBundlesProvideMainPageAndModels()
{
    const QString root = QStringLiteral("/check_demo");
    QSet<QString> files;
    for (const char *bundle : {"/setting.rcc", "/content.rcc"}) {
        const QString path = kRunDir + QLatin1String(bundle);
        QVERIFY2(QResource::registerResource(path, root), qPrintable(path));
        // Collects the files of both bundles, so a required file may come from either one.
        files += filesUnder(QStringLiteral(":") + root);
        QResource::unregisterResource(path, root);
    }
    for (const char *name : {"/Spagemain.qml", "/CtrlItemList.qml", "/AllDevicesListModel.qml",
                             "/SceneListModel.qml", "/GourpListModel.qml", "/DevicesListModel.qml"})
        QVERIFY2(files.contains(QLatin1String(name)), name);
}

void BundleContractTest::noBundleFileShadowsACompiledInFile_data()
{
    QTest::addColumn<QString>("bundle");
    for (const char *name : {"setting.rcc", "images.rcc", "content.rcc"})
        QTest::newRow(name) << kRunDir + QLatin1Char('/') + QLatin1String(name);
}

void BundleContractTest::noBundleFileShadowsACompiledInFile()
{
    QFETCH(QString, bundle);
    const QString root = QStringLiteral("/check_shadow");
    QVERIFY(QResource::registerResource(bundle, root));
    const QSet<QString> files = filesUnder(QStringLiteral(":") + root);
    QResource::unregisterResource(bundle, root);
    // An empty bundle could not shadow anything and would pass unnoticed.
    QVERIFY(!files.isEmpty());
    QStringList shadowing;
    for (const QString &file : files) {
        if (mCompiledIn.contains(file))
            shadowing << file;
    }
    QVERIFY2(shadowing.isEmpty(), qPrintable(shadowing.join(QStringLiteral(", "))));
}

KELVARA_TEST_MAIN(BundleContractTest)
#include "tst_bundlecontract.moc"
