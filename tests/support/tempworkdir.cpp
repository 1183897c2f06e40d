#include "tempworkdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempWorkDir::TempWorkDir()
    : mPrevious(QDir::currentPath())
{
    if (mDir.isValid())
        QDir::setCurrent(mDir.path());
}

TempWorkDir::~TempWorkDir()
{
    QDir::setCurrent(mPrevious);
}

bool TempWorkDir::writeFile(const QString &name, const QByteArray &content) const
{
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray TempWorkDir::readFile(const QString &name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
