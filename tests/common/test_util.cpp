#include "test_util.h"

#include <QDir>

QString sourcePath(const QString& relative) {
    QString root = qEnvironmentVariable("LMQ_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(LMQ_SOURCE_DIR_DEFAULT);
    return QDir(root).filePath(relative);
}
