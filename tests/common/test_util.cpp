#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString sourcePath(const QString& relative) {
    QString root = qEnvironmentVariable("LMQ_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(LMQ_SOURCE_DIR_DEFAULT);
    return QDir(root).filePath(relative);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}
