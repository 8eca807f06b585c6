#pragma once

#include <QString>
#include <QTemporaryDir>

// A private temporary folder removed with its content when the object goes.
class TempDir
{
public:
    TempDir();
    bool isValid() const { return mvDir.isValid(); }
    QString path() const { return mvDir.path(); }
    // The absolute path of a name inside the folder.
    QString file(const QString &name) const { return mvDir.filePath(name); }
    // Writes bytes to a file inside the folder and answers its path.
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir mvDir;
};
