#pragma once
#include "language/view_str.h"

#include <QString>

class EnglishLanguage {
public:
    // The text of a view string; "Err" for an identifier outside the table.
    QString getStr(int id) const;
};
