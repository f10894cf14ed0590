// What the tab and the command-line export share on the way to files:
// offered names, the configuration the panes settle, and files that are
// put in place only when complete.
#include "pinout/pinout_outputs.h"
#include "pinout_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixture;

namespace {

// Chip data of one packaging with the given selection texts.
PinoutChipData chipData(const QJsonArray& pins, const QStringList& sel) {
    // Builds a one-packaging library around the given pins and loads it through the same checker
    // the application uses. It then copies out what the outputs need. The function indices stay at
    // the library defaults, while the selection texts come from sel.
    PinoutChipData d;
    const QJsonObject lib = library({packaging(1, {int(pins.size())}, pins)}, {chipType("C", "Q", 1)});
    const LibResult loaded = PinoutLibCtrl::getAndCheckLibDatas(QJsonDocument(lib));
    // A rejected library returns default-constructed data, so the caller's later comparisons fail
    // instead of reading a missing packaging.
    if (!loaded.first)
        return d;
    const ChipPackaging& p = loaded.second.packagings.at(0);
    d.chip_name = "C";
    d.chip_type = "Q";
    d.chip_view = p.pin_view;
    d.chip_pins = pins.size();
    d.group_list = PinoutLibCtrl::getGroupsImage(p);
    for (const QString& g : d.group_list)
        d.group_fun.append(PinoutLibCtrl::getChipGroupPinImage(p, g));
    for (const PinInfo& pin : p.pin_info)
        d.pins_fun.append(pin.fun);
    PinoutLibCtrl::getPinsDefaultSel(p, nullptr, &d.pin_sel_idx);
    // sel holds one text per pin, in pin order; an empty text means that pin has no selected
    // function, as in the timer case of paneCompletion.
    d.pin_sel_str = sel;
    return d;
}

} // namespace

class TestPinoutOutputs : public QObject {
    Q_OBJECT
private slots:
    void offeredNames_data();
    void offeredNames();
    void suffix_data();
    void suffix();
    void paneCompletion();
    void filesPutInPlaceWhole();
};

void TestPinoutOutputs::offeredNames_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("picture");
    // The overlay name joins chip and packaging with "_", turns blanks into "_" and adds "_evb".
    // The PDF name is the same without "_evb". The picture name keeps the blanks.
    QTest::newRow("plain") << "LMQ4720"
                           << "QFN 32-PIN"
                           << "LMQ4720_QFN_32-PIN_evb"
                           << "LMQ4720_QFN_32-PIN"
                           << "LMQ4720_QFN 32-PIN";
    // Each blank becomes its own underscore, so the double blank in "QFN  32" gives "__" rather
    // than one.
    QTest::newRow("blanks in the name") << "LMQ 4720 B"
                                        << "QFN  32"
                                        << "LMQ_4720_B_QFN__32_evb"
                                        << "LMQ_4720_B_QFN__32"
                                        << "LMQ 4720 B_QFN  32";
    // Each reserved character, the tab and the DEL character becomes one underscore, in the
    // picture name as well, so "P\tQ\x7f" ends as "P_Q_".
    QTest::newRow("characters no file name takes") << "A/B\\C:D*E?F\"G<H>I|J"
                                                   << "P\tQ\x7f"
                                                   << "A_B_C_D_E_F_G_H_I_J_P_Q__evb"
                                                   << "A_B_C_D_E_F_G_H_I_J_P_Q_"
                                                   << "A_B_C_D_E_F_G_H_I_J_P_Q_";
    // Slashes become underscores while the dots stay, so the result is a single name inside the
    // chosen folder and cannot reach a parent.
    QTest::newRow("path climbing") << "../../etc"
                                   << "x"
                                   << ".._.._etc_x_evb"
                                   << ".._.._etc_x"
                                   << ".._.._etc_x";
}

void TestPinoutOutputs::offeredNames() {
    QFETCH(QString, chip);
    QFETCH(QString, pack);
    QFETCH(QString, overlay);
    QFETCH(QString, pdf);
    QFETCH(QString, picture);
    QCOMPARE(PinoutOutputs::overlayFileName(chip, pack), overlay);
    QCOMPARE(PinoutOutputs::pdfFileName(chip, pack), pdf);
    QCOMPARE(PinoutOutputs::pictureFileName(chip, pack), picture);
}

void TestPinoutOutputs::suffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    // withSuffix appends only when the path does not already end in the suffix, compared without
    // case. So "a.OVERLAY" and "r.Pdf" stay as typed, while "a.dts" gets ".overlay" after its own
    // extension.
    QTest::newRow("appended") << "/t/a"
                              << ".overlay"
                              << "/t/a.overlay";
    QTest::newRow("other case kept") << "/t/a.OVERLAY"
                                     << ".overlay"
                                     << "/t/a.OVERLAY";
    QTest::newRow("other extension") << "/t/a.dts"
                                     << ".overlay"
                                     << "/t/a.dts.overlay";
    QTest::newRow("pdf") << "/t/r.Pdf"
                         << ".pdf"
                         << "/t/r.Pdf";
}

void TestPinoutOutputs::suffix() {
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(PinoutOutputs::withSuffix(path, suffix), expected);
}

void TestPinoutOutputs::paneCompletion() {
    // Pin 3 selects PWM_CH0, so the TIMER0_IN entry below is stale, and I2C0_SCL is not selected
    // either. I2C0_SDA and P0.4 are selected but have no entries yet.
    const QJsonArray pins{pin({"P0.1", "I2C0_SDA", "TIMER0_OUT:O"}, {"P0", "I2C0", "TIMER0"}),
                          pin({"P0.2", "I2C0_SCL", "UART0_RX:I"}, {"P0", "I2C0", "UART0"}),
                          pin({"P0.3", "PWM_CH0:O", "TIMER0_IN:I"}, {"P0", "PWM", "TIMER0"}),
                          pin({"P0.4", "UART0_TX:O"}, {"P0", "UART0"})};
    PinoutChipData d = chipData(pins, {"I2C0_SDA", "UART0_RX", "PWM_CH0", "P0.4"});
    QCOMPARE(d.group_list, QStringList({"I2C0", "P0", "PWM", "TIMER0", "UART0"}));
    // A stale entry of an unselected function, a kept entry, missing ones.
    PinsCfg cfg{{{"I2C0_SCL", 1, 1}}, {}, {}, {{"TIMER0_IN", 1, 2}}, {{"UART0_RX", 0, 2}}};
    QVERIFY(PinoutOutputs::completePaneCfg(d, cfg));
    // Completion drops both stale entries and adds I2C0_SDA and P0.4 with their default numbers.
    // It leaves the UART0_RX entry as it was and gives PWM nothing here.
    const PinsCfg expected{{{"I2C0_SDA", 0, 1}}, {{"P0.4", 0, 0}}, {}, {}, {{"UART0_RX", 0, 2}}};
    QCOMPARE(cfg, expected);
    // The return value tells whether anything changed, so a second pass over a completed
    // configuration reports false.
    QVERIFY(!PinoutOutputs::completePaneCfg(d, cfg));
    // A selected timer output gets the default frequency.
    d.pin_sel_str = QStringList{"TIMER0_OUT", "", "", ""};
    PinsCfg timer;
    // An empty configuration is first grown to one group per entry of group_list, five here,
    // before any entry is added.
    QVERIFY(PinoutOutputs::completePaneCfg(d, timer));
    QCOMPARE(timer.value(3), GroupCfg({{"TIMER0_OUT", 0, CfgRowSpec::kDefFreq}}));
    QCOMPARE(timer.size(), 5);
}

// A failed write, for whatever reason, leaves the existing file as it was
// and no temporary file behind.
void TestPinoutOutputs::filesPutInPlaceWhole() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("board.overlay");
    // This content must survive every failed save below.
    QVERIFY(writeFile(path, "old"));
    const QJsonArray bad{pin({"PA.1", "UART0_RX:I"}, {"UART0"})};
    QString why;
    // PA.1 cannot make an overlay label, and the reason names the pin.
    QVERIFY(!PinoutOutputs::savePinoutOverlay(path, chipData(bad, {"UART0_RX"}), &why));
    QVERIFY(why.contains("PA.1"));
    QCOMPARE(readFile(path), QByteArray("old"));
    // Default-constructed chip data is refused as well.
    QVERIFY(!PinoutOutputs::savePinoutOverlay(path, PinoutChipData(), &why));
    QCOMPARE(readFile(path), QByteArray("old"));

    const QJsonArray good{pin({"P0.1", "UART0_RX:I"}, {"UART0"})};
    QVERIFY(PinoutOutputs::savePinoutOverlay(path, chipData(good, {"UART0_RX"}), &why));
    QVERIFY(readFile(path).contains("&p0_1_uart0_rx"));
    // The target lies below a regular file, so its folder cannot exist and the save must fail with
    // a reason.
    QVERIFY(!PinoutOutputs::saveFile(tmp.filePath("board.overlay/x"), "y", &why));
    QVERIFY(!why.isEmpty());
    // Hidden files are listed too, so a temporary file left by any of the four saves would show up
    // here.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"board.overlay"});
}

QTEST_GUILESS_MAIN(TestPinoutOutputs)
#include "test_pinout_outputs.moc"
