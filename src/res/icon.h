#pragma once
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

enum IconId : int {
    ICON_LOGO_ID = 0,
    ICON_LUMIQOR_ID = 1,
    ICON_BLANK_ID = 2,
    ICON_SEL_ID = 3,
    ICON_PROHIBIT_ID = 4,
    ICON_WARN_ID = 5,
    ICON_AMPL_ID = 6,
    ICON_NARR_ID = 7,
    ICON_SUIT_ID = 8,
    ICON_LEFT_ROTA_ID = 9,
    ICON_RIGHT_ROTA_ID = 10,
    ICON_SETTING_ICO_ID = 11,
    ICON_HELP_FILE_ICO_ID = 12,
    ICON_DATA_FILE_ICO_ID = 13,
    ICON_PDF_ID = 14,
    ICON_COUNT
};

// Loads the tool's own images from res/image. A missing file gives an empty
// image; nothing is reported.
class Icon {
public:
    static QString fileName(int id); // empty outside the table
    static QString imagePath(int id);

    QIcon getIcon(int id) const;
    QPixmap getPixMap(int id) const; // null outside the table
    QImage getImage(int id) const;   // null outside the table
};
