#pragma once
#include "language/view_str.h"

#include <QString>

class ChineseLanguage {
public:
    // The text of a view string; "错误" for an identifier outside the table.
    QString getStr(int id) const;
};
