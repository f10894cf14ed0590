#pragma once
#include "language/cn.h"
#include "language/en.h"
#include "language/view_str.h"

#include <QString>

class FaceConfig;

enum LanguageModel : int { LGM_CN = 0, LGM_EN = 1 };

struct LanguageModelStr {
    // "English" for LGM_EN (or 1), "简体中文" for anything else.
    static QString getModeStr(int model = LGM_CN);
    // LGM_EN exactly when the text equals "English".
    static LanguageModel getLanguageModel(const QString& text);
};

// The current language and the texts of the view strings in it. getStr may be
// called from any thread; setModel runs on the GUI thread.
class LanguageControl {
public:
    explicit LanguageControl(FaceConfig* cfg = nullptr);

    void setModel(int model);
    LanguageModel getModel() const { return language_model; }
    int getIntModel() const { return static_cast<int>(language_model); }
    QString getStr(int id) const;
    QString getLanguageStr(int model, int id) const;
    bool isChineseModel() const { return language_model == LGM_CN; }
    bool isEnglishModel() const { return language_model == LGM_EN; }

    // The text a standard message-box button shows in the given language,
    // found by Qt's own label ("&Yes", "OK", ...); empty for a label the
    // table does not know. Each box sets its buttons' texts when it is built
    // (translateMessageBoxButtons), so no application-wide style sheet has to
    // re-polish every widget of the tool at start and at a language switch.
    static QString messageBoxButtonText(int model, const QString& qt_label);

private:
    LanguageModel language_model = LGM_CN;
    EnglishLanguage en_str;
    ChineseLanguage cn_str;
    FaceConfig* cfg = nullptr;
};
