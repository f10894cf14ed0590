/*
 * Maps each IconId to a fixed file name and loads it as an icon, pixmap or image. A path under
 * "/res/image/" at the file-system root is tried first, then the relative "res/image/" path as
 * Fun::getRealPath resolves it. An id outside the table gives an empty path and so an empty
 * result.
 */
#include "res/icon.h"

#include "fun/fun.h"

#include <QFileInfo>

namespace {
// The order must match the IconId enum: entry k is the file for id k, and ICON_COUNT fixes the
// size.
const char* const kFiles[ICON_COUNT] = {
    "logo.ico",       "lumiqor.png",  "blank.ico",     "sel.ico",       "prohibit.ico",
    "warn.ico",       "amp.ico",      "narrow.ico",    "suitable.ico",  "left_rota.ico",
    "right_rota.ico", "settings.ico", "help_file.ico", "data_file.ico", "pdf_file.ico",
};
} // namespace

QString Icon::fileName(int id) {
    if (id < 0 || id >= ICON_COUNT)
        return QString();
    return QString::fromLatin1(kFiles[id]);
}

QString Icon::imagePath(int id) {
    const QString name = fileName(id);
    if (name.isEmpty())
        return QString();
    // Used only when that file exists; otherwise the relative path is resolved and returned
    // without checking that it exists.
    const QString rooted = QStringLiteral("/res/image/") + name;
    if (QFileInfo::exists(rooted))
        return rooted;
    return Fun::getRealPath(QStringLiteral("res/image/") + name);
}

QIcon Icon::getIcon(int id) const {
    QIcon icon;
    const QPixmap pix = getPixMap(id);
    if (!pix.isNull())
        icon.addPixmap(pix, QIcon::Normal, QIcon::Off);
    return icon;
}

QPixmap Icon::getPixMap(int id) const {
    const QString path = imagePath(id);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QImage Icon::getImage(int id) const {
    const QString path = imagePath(id);
    return path.isEmpty() ? QImage() : QImage(path);
}
