#include "TempDir.h"

#include <QDir>
#include <QFile>

TempDir::TempDir() : mvDir(QDir::tempPath() + QStringLiteral("/lumitest-XXXXXX"))
{
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return p;
}
