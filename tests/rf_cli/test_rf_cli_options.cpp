// lmq-rf option parsing and the packet error rate arithmetic.
#include "rf_cli/rf_cli_csv.h"
#include "rf_cli/rf_cli_options.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Each _data slot feeds rows to the slot of the same name through QFETCH, and the suite runs
// without a GUI.
class TestRfCliOptions : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void channelLists_data();
    void channelLists();
    void packetErrorRate_data();
    void packetErrorRate();
    void perAsWritten_data();
    void perAsWritten();
    void csvLine();
};

void TestRfCliOptions::parses_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("expect"); // a few fields of the result, as text
    // The defaults row pins what every option left out becomes: baud 115200, channel 0, length 37,
    // payload 0, PHY 1, power -45, 1000 packets and one repeat; commands print as numbers, with tx
    // as 1.
    QTest::newRow("tx defaults")
        << "tx --port /dev/ttyUSB0"
        << "cmd=1 link=/dev/ttyUSB0@115200 ch=0 len=37 payload=0 phy=1 power=-45 packets=1000 "
           "repeat=1";
    // A binary pattern for --payload prints as 1 and S2 as PHY 4; --packets 0 is taken for tx,
    // while per refuses it (see refuses_data).
    QTest::newRow("tx all")
        << "tx --port COM3 --baud 921600 --channel 39 --length 255 --payload 11110000 --phy S2 "
           "--power 7 --packets 0 --repeat 3 --no-reply --json"
        << "cmd=1 link=COM3@921600 ch=39 len=255 payload=1 phy=4 power=7 packets=0 repeat=3 "
           "noreply json";
    QTest::newRow("payload by number")
        << "tx --port p --payload 7"
        << "cmd=1 link=p@115200 ch=0 len=37 payload=7 phy=1 power=-45 packets=1000 "
           "repeat=1";
    // A bare VID:PID is written in upper case with &MI_02 added, and S8 is PHY 3; time shows only
    // because 2.5 differs from 1.0.
    QTest::newRow("rx coded") << "rx --hid 046d:C077 --phy S8 --channel 12 --time 2.5"
                              << "cmd=2 link=hid:046D:C077:&MI_02 ch=12 len=37 payload=0 phy=3 power=-45 "
                                 "packets=1000 repeat=1 time=2.5";
    // An explicit &mi_00 is kept as typed, neither upper-cased nor replaced by &MI_02.
    QTest::newRow("hid filter") << "carrier --hid 1234:ABCD:&mi_00 --power -45"
                                << "cmd=3 link=hid:1234:ABCD:&mi_00 ch=0 len=37 payload=0 phy=1 power=-45 "
                                   "packets=1000 repeat=1";
    // --serial and --location join the --hid link as picks, shown serial first whatever order they
    // were given in.
    QTest::newRow("hid picked by serial")
        << "rx --serial SN-7 --hid 046D:C077 --location 1-1.4"
        << "cmd=2 link=hid:046D:C077:&MI_02,serial=SN-7,location=1-1.4 ch=0 "
           "len=37 payload=0 phy=1 power=-45 packets=1000 repeat=1";
    // Picks can also be written into per's --tx and --rx links; the rx link gains &MI_02 and its
    // picks come out as serial, then location. maxper=-1 and an empty csv are what per gets when
    // neither option is given.
    QTest::newRow("per hid links picked")
        << "per --tx hid:046D:C077:&MI_02,location=2-1 --rx hid:046D:C077,location=2-3,serial=B --packets 10"
        << "cmd=4 tx=hid:046D:C077:&MI_02,location=2-1 rx=hid:046D:C077:&MI_02,serial=B,location=2-3 "
           "channels=1 phys=1 packets=10 maxper=-1 csv=";
    QTest::newRow("list")
        << "list --hid 046D:C077 --json"
        << "cmd=5 link=hid:046D:C077:&MI_02 ch=0 len=37 payload=0 phy=1 power=-45 packets=1000 "
           "repeat=1 json";
    // Short VID and PID are zero-padded to four digits, 0-39 counts as 40 channels, and the PHY
    // list keeps the order it was given in.
    QTest::newRow("per sweep") << "per --tx /tmp/a@1000000 --rx hid:1:2 --channels 0-39 --phys 1M,2M,S8,S2 "
                                  "--packets 100 --csv out.csv --max-per 0.1"
                               << "cmd=4 tx=/tmp/a@1000000 rx=hid:0001:0002:&MI_02 channels=40 phys=1,2,3,4 "
                                  "packets=100 maxper=0.1 csv=out.csv";
}

namespace {
// Flattens a parse into space-separated key=value text so that each row's expectation is one
// string. Non-per commands show only the first channel and PHY, so this relies on the parse
// leaving at least one of each.
QString describe(const RfCliOptions& o) {
    QStringList f;
    f << QStringLiteral("cmd=%1").arg(o.command);
    auto link = [](const RfLinkSpec& l) {
        // Serial links are printed here as port@baud; every other kind comes from
        // RfLinkSpec::describe().
        return l.kind == RfLinkSpec::Serial ? QStringLiteral("%1@%2").arg(l.port).arg(l.baud) : l.describe();
    };
    if (o.command == RfCliOptions::Per) {
        QStringList phys;
        for (int p : o.phys)
            phys << QString::number(p);
        f << "tx=" + link(o.tx_link) << "rx=" + link(o.rx_link)
          << QStringLiteral("channels=%1").arg(o.channels.size()) << "phys=" + phys.join(',')
          << QStringLiteral("packets=%1").arg(o.packets) << QStringLiteral("maxper=%1").arg(o.max_per)
          << "csv=" + o.csv_path;
        return f.join(' ');
    }
    f << "link=" + link(o.link) << QStringLiteral("ch=%1").arg(o.channels.first())
      << QStringLiteral("len=%1").arg(o.length) << QStringLiteral("payload=%1").arg(o.payload)
      << QStringLiteral("phy=%1").arg(o.phys.first()) << QStringLiteral("power=%1").arg(o.power)
      << QStringLiteral("packets=%1").arg(o.packets) << QStringLiteral("repeat=%1").arg(o.repeat);
    if (o.no_reply)
        f << "noreply";
    if (o.json)
        f << "json";
    // Rows without --time rely on the parse leaving 1.0, since only a different value is printed.
    if (o.time_s != 1.0)
        f << QStringLiteral("time=%1").arg(o.time_s);
    return f.join(' ');
}
} // namespace

void TestRfCliOptions::parses() {
    QFETCH(QString, args);
    QFETCH(QString, expect);
    // Arguments are split on single spaces, so no row can hold a value that contains a space.
    const RfCliParse p = RfCli::parseArguments(args.split(' '));
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(describe(p.options), expect);
}

void TestRfCliOptions::refuses_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("error_part");
    QTest::newRow("no command") << ""
                                << "give a command";
    QTest::newRow("unknown command") << "sweep --port p"
                                     << "unknown command";
    QTest::newRow("channel 40") << "tx --port p --channel 40"
                                << "channels are 0 to 39";
    QTest::newRow("channel -1") << "tx --port p --channel -1"
                                << "channels are 0 to 39";
    QTest::newRow("length 256") << "tx --port p --length 256"
                                << "--length must be a whole number from 0 to 255";
    QTest::newRow("phy 5") << "tx --port p --phy 5"
                           << "PHYs are 1M, 2M, S8 and S2";
    QTest::newRow("power 8") << "carrier --port p --power 8"
                             << "--power must be a whole number from -45 to 7";
    QTest::newRow("packets 65536") << "tx --port p --packets 65536"
                                   << "from 0 to 65535";
    QTest::newRow("payload 8") << "tx --port p --payload 8"
                               << "--payload is 0 to 7";
    QTest::newRow("repeat 0") << "tx --port p --repeat 0"
                              << "--repeat must be";
    QTest::newRow("baud text") << "tx --port p --baud fast"
                               << "--baud must be";
    QTest::newRow("value missing") << "tx --port"
                                   << "--port needs";
    QTest::newRow("no link") << "tx --channel 3"
                             << "give the board's link";
    QTest::newRow("bad hid") << "tx --hid 12345:1"
                             << "--hid wants VID:PID";
    QTest::newRow("serial on a port") << "tx --port p --serial X"
                                      << "--serial and --location narrow a --hid link";
    QTest::newRow("empty pick in link") << "per --tx hid:1:2,serial= --rx p"
                                        << "--tx wants PORT";
    QTest::newRow("list of a port") << "list --port p"
                                    << "list takes only";
    QTest::newRow("per without rx") << "per --tx p"
                                    << "per needs --tx LINK and --rx LINK";
    QTest::newRow("per zero packets") << "per --tx a --rx b --packets 0"
                                      << "at least 1";
    QTest::newRow("per max-per 2") << "per --tx a --rx b --max-per 2"
                                   << "--max-per must be a number from 0 to 1";
    QTest::newRow("sweep outside per") << "tx --port p --channels 0-3"
                                       << "sweeps are per's";
    QTest::newRow("csv outside per") << "rx --port p --csv a.csv"
                                     << "--csv belongs to per";
    QTest::newRow("unknown option") << "rx --port p --fast"
                                    << "unknown option";
    QTest::newRow("rx for no time") << "rx --port p --time 0"
                                    << "rx counts for --time seconds";
}

void TestRfCliOptions::refuses() {
    QFETCH(QString, args);
    QFETCH(QString, error_part);
    // Splitting an empty string yields one empty argument, so the no-command row passes a truly
    // empty list instead.
    const RfCliParse p = RfCli::parseArguments(args.isEmpty() ? QStringList() : args.split(' '));
    QVERIFY(!p.ok);
    // Only part of the message is matched, so the wording around it may change without breaking
    // the row.
    QVERIFY2(p.error.contains(error_part), qPrintable(p.error));
}

void TestRfCliOptions::channelLists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("channels"); // empty: refused
    QTest::newRow("one") << "7"
                         << "7";
    QTest::newRow("range") << "3-6"
                           << "3,4,5,6";
    // Duplicates keep their first place: 12 stays second and the range 10-13 adds only 10, 11 and
    // 13.
    QTest::newRow("mixed, duplicates once") << "0,12,10-13,39"
                                            << "0,12,10,11,13,39";
    QTest::newRow("full") << "0-39"
                          << "0-39";
    // A reversed range, an empty item and a range past 39 are all refused outright, with no
    // partial list.
    QTest::newRow("reversed range") << "6-3"
                                    << "";
    QTest::newRow("empty item") << "1,,2"
                                << "";
    QTest::newRow("past the end") << "38-40"
                                  << "";
}

void TestRfCliOptions::channelLists() {
    QFETCH(QString, text);
    QFETCH(QString, channels);
    QList<int> out;
    const bool ok = RfCli::parseChannels(text, &out);
    QCOMPARE(ok, !channels.isEmpty());
    if (!ok)
        return;
    QStringList got;
    for (int c : out)
        got << QString::number(c);
    // The "0-39" expectation is a marker for a size check of 40, not a list to compare.
    if (channels == "0-39")
        QCOMPARE(out.size(), 40);
    else
        QCOMPARE(got.join(','), channels);
}

void TestRfCliOptions::packetErrorRate_data() {
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("received");
    QTest::addColumn<double>("per");
    QTest::newRow("all") << 1000 << 1000 << 0.0;
    QTest::newRow("none") << 1000 << 0 << 1.0;
    QTest::newRow("2 percent") << 1000 << 980 << 0.02;
    QTest::newRow("one of three") << 3 << 2 << 1.0 / 3;
    // Receiving more than was sent clamps the rate to 0 instead of letting it go negative.
    QTest::newRow("more than sent (another transmitter)") << 100 << 130 << 0.0;
    // With nothing sent the rate is 1, as if every packet were lost, and no division by zero
    // happens.
    QTest::newRow("nothing sent") << 0 << 0 << 1.0;
}

void TestRfCliOptions::packetErrorRate() {
    QFETCH(int, sent);
    QFETCH(int, received);
    QFETCH(double, per);
    // The 1e-12 tolerance absorbs the floating-point error of 1 - received / sent, e.g. 1 - 980 /
    // 1000.
    QVERIFY(qAbs(RfCli::packetErrorRate(sent, received) - per) < 1e-12);
}

// The text a JSON record carries for a PER: the value as a person reads it,
// not the binary neighbour that 1 - received / sent lands on.
void TestRfCliOptions::perAsWritten_data() {
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("received");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5 percent") << 1000 << 975 << "0.025";
    QTest::newRow("1.2 percent") << 1000 << 988 << "0.012";
    QTest::newRow("one of three") << 3 << 2 << "0.333333";
    // 1 / 65535 is about 1.525902e-05; six significant digits give 1.52590e-05.
    QTest::newRow("one of 65535") << 65535 << 65534 << "1.52590e-05";
    QTest::newRow("none lost") << 400 << 400 << "0";
    QTest::newRow("all lost") << 400 << 0 << "1";
}

void TestRfCliOptions::perAsWritten() {
    QFETCH(int, sent);
    QFETCH(int, received);
    QFETCH(QString, text);
    QJsonObject record;
    // roundSignificant runs before the value goes into the JSON object, so the record holds the
    // rounded number.
    record["per"] = RfCli::roundSignificant(RfCli::packetErrorRate(sent, received));
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    const double expected = text.toDouble();
    // Either spelling passes: QByteArray::number's 'g', 6 form of the value, or the row's text as
    // typed, since the two can spell one value differently.
    QVERIFY2(json == "{\"per\":" + QByteArray::number(expected, 'g', 6) + "}" ||
                 json == "{\"per\":" + text.toUtf8() + "}",
             json.constData());
    // Read back, the value must equal the row's text parsed as a double exactly, so the rounding
    // has to land on that decimal's nearest double.
    QCOMPARE(QJsonDocument::fromJson(json).object()["per"].toDouble(), expected);
}

void TestRfCliOptions::csvLine() {
    // Plain fields are joined by commas, and the line ends in a newline.
    QCOMPARE(RfCliCsv::line({"1", "2408", "1M"}), QByteArray("1,2408,1M\n"));
    // A field holding a comma or a quote is wrapped in quotes with its inner quotes doubled; an
    // empty field stays empty, which leaves a trailing comma.
    QCOMPARE(RfCliCsv::line({"a,b", "say \"hi\"", ""}), QByteArray("\"a,b\",\"say \"\"hi\"\"\",\n"));
}

QTEST_GUILESS_MAIN(TestRfCliOptions)
#include "test_rf_cli_options.moc"
