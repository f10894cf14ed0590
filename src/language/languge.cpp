/*
 * Maps language models to names and picks the text for view strings and standard message-box
 * buttons. LanguageControl reads its model from the settings store at construction and writes it
 * back on every setModel. Button labels come from a fixed table searched from the top.
 */
#include "language/languge.h"

#include "config/config.h"

namespace {
struct ButtonText {
    const char* qt_label;
    const char* en;
    const char* cn;
};

// Each row pairs Qt's own label, with its mnemonic ampersand where Qt has one, with the English
// and Chinese texts; "Discard" and "Don't Save" share one Chinese text.
const ButtonText kButtons[] = {
    {"OK", "OK", u8"确定"},
    {"Open", "Open", u8"打开"},
    {"Save", "Save", u8"保存"},
    {"Cancel", "Cancel", u8"取消"},
    {"Close", "Close", u8"关闭"},
    {"Discard", "Discard", u8"不保存"},
    {"Don't Save", "Don't Save", u8"不保存"},
    {"Apply", "Apply", u8"应用"},
    {"Reset", "Reset", u8"重置"},
    {"Restore Defaults", "Restore Defaults", u8"恢复默认"},
    {"Help", "Help", u8"帮助"},
    {"Save All", "Save All", u8"保存全部"},
    {"&Yes", "Yes", u8"是(Y)"},
    {"Yes to &All", "Yes to All", u8"全部都是"},
    {"&No", "No", u8"否(N)"},
    {"N&o to All", "No to All", u8"全部都不"},
    {"Abort", "Abort", u8"终止"},
    {"Retry", "Retry", u8"重试"},
    {"Ignore", "Ignore", u8"忽略"},
};
} // namespace

QString LanguageModelStr::getModeStr(int model) {
    return model == LGM_EN ? QStringLiteral("English") : QString::fromUtf8(u8"简体中文");
}

LanguageModel LanguageModelStr::getLanguageModel(const QString& text) {
    return text == QLatin1String("English") ? LGM_EN : LGM_CN;
}

LanguageControl::LanguageControl(FaceConfig* config) {
    if (config) {
        cfg = config;
        // A missing "language_model" setting falls back to Chinese, and setModel then writes that
        // value straight back to the store.
        setModel(config->getIntCfg(QStringLiteral("language_model")).value_or(LGM_CN));
    }
}

void LanguageControl::setModel(int model) {
    // Any value other than LGM_EN, for example 7 or -1, becomes Chinese.
    language_model = model == LGM_EN ? LGM_EN : LGM_CN;
    if (cfg)
        cfg->setIntCfgValue(QStringLiteral("language_model"), static_cast<int>(language_model));
}

QString LanguageControl::messageBoxButtonText(int model, const QString& qt_label) {
    for (const ButtonText& b : kButtons)
        if (qt_label == QLatin1String(b.qt_label))
            return QString::fromUtf8(model == LGM_EN ? b.en : b.cn);
    return QString();
}

QString LanguageControl::getStr(int id) const {
    return getLanguageStr(language_model, id);
}

QString LanguageControl::getLanguageStr(int model, int id) const {
    return model == LGM_EN ? en_str.getStr(id) : cn_str.getStr(id);
}
