#pragma once
#include "language/cn.h"
#include "language/en.h"
#include "language/view_str.h"

#include <QString>
#include <functional>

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
    void setMessageBoxLanguage();
    LanguageModel getModel() const { return language_model; }
    int getIntModel() const { return static_cast<int>(language_model); }
    QString getStr(int id) const;
    QString getLanguageStr(int model, int id) const;
    bool isChineseModel() const { return language_model == LGM_CN; }
    bool isEnglishModel() const { return language_model == LGM_EN; }

    // The application-wide style sheet that renames the standard message-box
    // buttons into the given language.
    static QString messageBoxStyleSheet(int model);

    // Installs the style sheet on the application object. The GUI sets this
    // hook once the application exists; without it nothing is applied.
    static void setStyleSheetApplier(std::function<void(const QString&)> applier);

private:
    LanguageModel language_model = LGM_CN;
    EnglishLanguage en_str;
    ChineseLanguage cn_str;
    FaceConfig* cfg = nullptr;
};
