#ifndef TEMPWORKDIR_H
#define TEMPWORKDIR_H

// A temporary folder that is the process's working directory while the
// object lives (the panel keeps its files in the working directory).

#include <QString>
#include <QTemporaryDir>

class TempWorkDir
{
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir &) = delete;
    TempWorkDir &operator=(const TempWorkDir &) = delete;

    bool isValid() const { return mDir.isValid(); }
    QString path() const { return mDir.path(); }
    QString filePath(const QString &name) const { return mDir.filePath(name); }
    // Writes a file under the folder; false when it can't.
    bool writeFile(const QString &name, const QByteArray &content) const;
    QByteArray readFile(const QString &name) const;
    // Writes the demo panel's "config.xml" (from the source tree that
    // KELVARA_SOURCE_DIR names) into the folder; false when it can't.
    bool writeDemoConfig() const;

    // Removes the folders of every TempWorkDir still alive. Test mains end
    // with _exit, which runs no destructor, so they call this first.
    static void removeLeftovers();

private:
    QTemporaryDir mDir;
    QString mPrevious;
};

#endif // TEMPWORKDIR_H
