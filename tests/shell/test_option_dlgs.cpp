// The options dialog with its pinout resource page, and the About dialog.
#include "about/about_dlg.h"
#include "config/config.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/menu_ctrl.h"
#include "menu_rig.h"
#include "settings/config_option_dlg.h"
#include "settings/pinout_setting_dlg.h"
#include "test_util.h"
#include "version/version.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>
#include <QtTest>

namespace {
// Reads the chip resource folder from the global face settings, exactly as stored, so tests
// compare against the relative value rather than the absolute path the page displays.
QString resDir() {
    return gol.face_cfg->strCfg(QStringLiteral("CHIP_RES_DIR"));
}

// Lets QTextDocument parse the HTML so tags are dropped and each <br> becomes a line break, which
// turns the About label into comparable plain text.
QString plain(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}
} // namespace

// Stands in for the pinout panel: the page emits its signal by name.
class ReloadTarget : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The page looks this signal up by name, so its spelling must match the name the page emits,
    // misspelling included.
    void resoure_updated();
};

class TestOptionDlgs : public QObject {
    Q_OBJECT
private:
    // Serves as the working folder for every test, so the settings file a rig saves lands here and
    // not beside the test binary.
    QTemporaryDir dir;
    std::unique_ptr<MenuRig> rig;

    // Builds a fresh rig for each test and opens the main window in the given language.
    void start(int language) {
        rig = std::make_unique<MenuRig>();
        rig->open(language);
    }

private Q_SLOTS:
    // Each test starts in the temporary folder with no saved settings file, so default settings
    // apply and earlier tests leave no trace.
    void init() {
        QDir::setCurrent(dir.path());
        QFile::remove(QStringLiteral("LMQ472xToolBox_config.temp"));
    }
    void cleanup() { rig.reset(); }

    // The list width is the text width plus 20, but never below 60: 100 gives 120, while 10 gives
    // 30, which is raised to 60.
    void listSizing_data() {
        QTest::addColumn<int>("text_width");
        QTest::addColumn<int>("width");
        QTest::newRow("wide text") << 100 << 120;
        QTest::newRow("narrow text is widened to 60") << 10 << 60;
        QTest::newRow("empty") << 0 << 60;
    }
    void listSizing() {
        QFETCH(int, text_width);
        QFETCH(int, width);
        QCOMPARE(ConfigOptionDlg::listWidth(text_width), width);
    }

    void optionsDialogInBothLanguages() {
        start(LGM_EN);
        rig->menu().setting_items[0]->trigger();
        ConfigOptionDlg* dlg = rig->main().option_face;
        QVERIFY(dlg && dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Configuration options"));
        QCOMPARE(dlg->list_widget->count(), 1);
        QCOMPARE(dlg->stack_widget->count(), 1);
        QListWidgetItem* item = dlg->list_widget->item(0);
        QCOMPARE(item->text(), QStringLiteral("Pinout Configuration"));
        // Recomputes the expected width from the font actually in use; the item height is a third
        // of it, so a width of 120 gives a 120x40 hint.
        const int text_width = QFontMetrics(dlg->list_widget->font()).horizontalAdvance(item->text());
        const int width = qMax(text_width + 20, 60);
        QCOMPARE(item->sizeHint(), QSize(width, width / 3));
        QCOMPARE(dlg->list_widget->minimumWidth(), width);
        QCOMPARE(dlg->list_widget->maximumWidth(), width);
        QCOMPARE(dlg->pinout_setting->ui.reloadBt->text(), QStringLiteral("Loading the update library"));
        dlg->close();

        // After a language change the same dialog opens in Chinese.
        rig->menu().view_items[0]->trigger();
        // Waits until the menu again holds one settings entry and its title is in Chinese, because
        // the language switch may not take effect at once.
        QTRY_COMPARE(rig->menu().setting_items.size(), 1);
        QTRY_COMPARE(rig->menu().setting_bar->title(), gol.language->getLanguageStr(LGM_CN, SETTING_STR));
        rig->menu().setting_items[0]->trigger();
        // The dialog is kept and reused, so the second trigger must show the same object
        // retranslated.
        QCOMPARE(rig->main().option_face, dlg);
        QCOMPARE(dlg->windowTitle(), gol.language->getLanguageStr(LGM_CN, SETTING_CFG_OPTION_STR));
        QCOMPARE(dlg->list_widget->item(0)->text(), gol.language->getLanguageStr(LGM_CN, PINOUT_CONFIG_STR));
        QCOMPARE(dlg->pinout_setting->ui.resGroupBox->title(),
                 gol.language->getLanguageStr(LGM_CN, PINOUT_RES_DIR_STR));
        QCOMPARE(dlg->pinout_setting->ui.setDefaultBt->text(),
                 gol.language->getLanguageStr(LGM_CN, SET_PINOUT_RES_DEF_STR));
    }

    // A stored value of KEEP means the preset value was left unchanged, whether the dialog was
    // cancelled, the answer was not an existing folder, or the name was refused.
    void resourceFolder_data() {
        QTest::addColumn<QString>("chosen"); // relative to the working folder; "" cancels
        QTest::addColumn<QString>("stored");
        QTest::newRow("below the working folder") << "libs/chips"
                                                  << "libs/chips";
        QTest::newRow("beside it") << "../other"
                                   << "../other";
        QTest::newRow("cancelled") << ""
                                   << "KEEP";
        QTest::newRow("not a folder") << "missing"
                                      << "KEEP";
        QTest::newRow("line break refused") << "bad\nname"
                                            << "KEEP";
    }
    void resourceFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        // Running inside a "work" subfolder lets "../other" resolve to a folder that is still
        // inside the temporary folder and can be removed afterwards.
        const QString work = QDir::current().absoluteFilePath(QStringLiteral("work"));
        QDir().mkpath(work);
        QDir::setCurrent(work);
        start(LGM_EN);
        // The preset must be in place before the page is built, because the page fills its line
        // edit from the setting when it is constructed.
        gol.face_cfg->setStrCfgValue(QStringLiteral("CHIP_RES_DIR"), QStringLiteral("KEEP"));
        PinoutSettingDlg page;
        QCOMPARE(page.ui.resPathLineEdit->text(), QDir::current().absoluteFilePath(QStringLiteral("KEEP")));
        QString answer;
        if (!chosen.isEmpty()) {
            // The answer is given as a cleaned absolute path; every case except "missing" creates
            // the folder so that it really exists.
            answer = QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
            if (chosen != QLatin1String("missing"))
                QVERIFY(QDir().mkpath(answer));
        }
        // Queues the reply that the rig hands back when the folder dialog opens, and an empty
        // string acts as a cancel.
        rig->dialog_answers << answer;
        page.ui.resLoadBt->click();
        QCOMPARE(rig->dialogs.size(), 1);
        QCOMPARE(rig->dialogs[0].title, QStringLiteral("Setting directorty path"));
        QCOMPARE(resDir(), stored);
        // The line edit shows the stored relative value resolved against the working folder,
        // whether or not the setting changed.
        QCOMPARE(page.ui.resPathLineEdit->text(), QDir::cleanPath(QDir::current().absoluteFilePath(stored)));
        // Only a name containing a line break raises a message box; the other rejections fail
        // silently.
        QCOMPARE(rig->boxes.size(), chosen.contains(QLatin1Char('\n')) ? 1 : 0);
        if (!rig->boxes.isEmpty())
            QCOMPARE(rig->boxes[0].info, gol.language->getStr(DIR_NAME_REFUSED_STR));
        // What is stored survives a save of the settings file.
        rig->close();
        FaceConfig reread;
        reread.loadConfig();
        QCOMPARE(reread.strCfg(QStringLiteral("CHIP_RES_DIR")), stored);
        // The working folder must be restored before "work" is deleted, since a folder cannot be
        // removed while it is current.
        QDir::setCurrent(dir.path());
        QDir(work).removeRecursively();
        QDir(dir.filePath(QStringLiteral("other"))).removeRecursively();
    }

    void defaultFolderAndReload() {
        start(LGM_EN);
        gol.face_cfg->setStrCfgValue(QStringLiteral("CHIP_RES_DIR"), QStringLiteral("elsewhere"));
        ReloadTarget target;
        QSignalSpy reloads(&target, &ReloadTarget::resoure_updated);
        // The second argument is the object that receives the reload signal, standing in for the
        // pinout panel.
        PinoutSettingDlg page(nullptr, &target);
        page.ui.setDefaultBt->click();
        QCOMPARE(resDir(), QStringLiteral("LUMIQOR"));
        QCOMPARE(page.ui.resPathLineEdit->text(),
                 QDir::current().absoluteFilePath(QStringLiteral("LUMIQOR")));
        // Restoring the default folder alone triggers no reload; only the reload button emits,
        // once per click.
        QCOMPARE(reloads.count(), 0);
        page.ui.reloadBt->click();
        QCOMPARE(reloads.count(), 1);
    }

    void about_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ok");
        QTest::newRow("English") << int(LGM_EN) << "About LMQ472xToolBox_V0.0.017"
                                 << "OK";
        QTest::newRow("Chinese") << int(LGM_CN) << QString::fromUtf8(u8"关于 LMQ472xToolBox_V0.0.017")
                                 << QString::fromUtf8(u8"确定");
    }
    void about() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, ok);
        start(language);
        // The third Help entry opens the About dialog, which is located by type because the main
        // window keeps no pointer to it.
        rig->menu().help_items[2]->trigger();
        AboutDlg* about = nullptr;
        // The assignment inside the condition keeps the found dialog, and the retry covers it
        // appearing after the event loop runs.
        QTRY_VERIFY((about = rig->main().findChild<AboutDlg*>()));
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowModality(), Qt::ApplicationModal);
        QCOMPARE(about->windowTitle(), title);
        QCOMPARE(about->ui.okButton->text(), ok);
        const QString text = about->ui.imageLabel->text();
        QVERIFY(text.contains(QLatin1String("<br><br>2023-08-15 17:39:10")));
        QVERIFY(text.contains(QLatin1String("#0000ff")) && text.contains(QLatin1String("size=5")) &&
                text.contains(QLatin1String("<b>")));
        // The two <br> tags become the blank line between the versioned name and the build time.
        QCOMPARE(plain(text), QStringLiteral("LMQ472xToolBox_V0.0.017\n\n2023-08-15 17:39:10"));
        QVERIFY(about->ui.imageLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!about->ui.logoLabel->pixmap(Qt::ReturnByValue).isNull());
        // The width stays within 400; the height holds logo, margins and button.
        QVERIFY(about->width() <= 400);
        // The lower bound assumes a 64-pixel logo, 20 pixels of margins and the button.
        QVERIFY(about->height() >= 64 + 20 + about->ui.okButton->height());
        about->ui.okButton->click();
        // After OK, the dialog must be gone from the main window's children, not merely hidden.
        QTRY_VERIFY(!rig->main().findChild<AboutDlg*>());
    }
};

QTEST_MAIN(TestOptionDlgs)
#include "test_option_dlgs.moc"
