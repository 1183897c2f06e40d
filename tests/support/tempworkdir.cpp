/*
 * Switches the process into a fresh temporary folder for an object's lifetime and back afterwards.
 * The constructor enters each valid folder in a locked, process-wide set and the destructor takes
 * it out, so removeLeftovers can delete the folders of objects whose destructors will not run.
 */
#include "tempworkdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

QMutex gLiveLock;
QSet<QString> &liveFolders()
{
    static QSet<QString> folders;
    return folders;
}

} // namespace

TempWorkDir::TempWorkDir()
    : mPrevious(QDir::currentPath())
{
    if (mDir.isValid()) {
        QDir::setCurrent(mDir.path());
        QMutexLocker locker(&gLiveLock);
        liveFolders().insert(mDir.path());
    }
}

TempWorkDir::~TempWorkDir()
{
    // Leaves the folder first: mDir deletes it only after this body, when the members are
    // destroyed.
    QDir::setCurrent(mPrevious);
    QMutexLocker locker(&gLiveLock);
    liveFolders().remove(mDir.path());
}

void TempWorkDir::removeLeftovers()
{
    QMutexLocker locker(&gLiveLock);
    for (const QString &path : qAsConst(liveFolders()))
        QDir(path).removeRecursively();
    liveFolders().clear();
}

bool TempWorkDir::writeFile(const QString &name, const QByteArray &content) const
{
    const QString path = filePath(name);
    // Creates missing parent folders, so name may contain subfolders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too.
    return file.write(content) == content.size();
}

QByteArray TempWorkDir::readFile(const QString &name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TempWorkDir::writeDemoConfig() const
{
    QFile demo(qEnvironmentVariable("KELVARA_SOURCE_DIR") + QStringLiteral("/demo/config.xml"));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    return writeFile(QStringLiteral("config.xml"), demo.readAll());
}
