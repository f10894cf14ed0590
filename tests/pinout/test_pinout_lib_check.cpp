// Checking of pin library files: schema rules, character sets, the ".pack"
// form and the packing tool functions.
#include "pinout_fixture.h"
#include "res/pinout_lib_ctrl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

using namespace fixture;

namespace {

// Returns the first packaging object, the one every helper below edits.
QJsonObject pack0(const QJsonObject& lib) {
    return lib["chip_packagings"].toArray().at(0).toObject();
}

// Takes the library by value and returns the edited copy.
QJsonObject setPack0(QJsonObject lib, const QJsonObject& p) {
    QJsonArray packs = lib["chip_packagings"].toArray();
    packs[0] = p;
    lib["chip_packagings"] = packs;
    return lib;
}

// An undefined value removes the key instead of setting it, which builds the "missing" rows.
QJsonObject setPack0Key(const QJsonObject& lib, const QString& key, const QJsonValue& v) {
    QJsonObject p = pack0(lib);
    if (v.isUndefined())
        p.remove(key);
    else
        p[key] = v;
    return setPack0(lib, p);
}

QJsonObject setPin(const QJsonObject& lib, int i, const QJsonValue& pin) {
    QJsonArray pins = pack0(lib)["pin_info"].toArray();
    pins[i] = pin;
    return setPack0Key(lib, "pin_info", pins);
}

QJsonObject setType0Key(QJsonObject lib, const QString& key, const QJsonValue& v) {
    QJsonArray types = lib["chip_types"].toArray();
    QJsonObject t = types[0].toObject();
    if (v.isUndefined())
        t.remove(key);
    else
        t[key] = v;
    types[0] = t;
    lib["chip_types"] = types;
    return lib;
}

// Takes raw function entries as JSON, unlike the fixture's pin shorthand, so malformed entries can
// be built.
QJsonObject pinWithFuns(const QJsonArray& funs, const QStringList& groups) {
    return QJsonObject{{"fun", funs}, {"group", QJsonArray::fromStringList(groups)}};
}

// A raw JSON text with the given mark value, which QJsonObject cannot hold
// in every form (e.g. 1.5 or a 64-bit number).
QByteArray withRawMark(const QByteArray& mark) {
    // Compact output writes keys in sorted order, so "mark" comes first in both objects. It is
    // followed by "name" in a chip type and by "pin_info" in a packaging, which selects the
    // packaging's mark for this replacement.
    QByteArray text = bytes(smallLib());
    return text.replace("{\"mark\":1,\"pin_info\"", "{\"mark\":" + mark + ",\"pin_info\"");
}

// Exact stdout lines expected: the first carries the bad entry's length, the second is printed for
// an empty or non-text field.
const QByteArray kLenDiag3 = QByteArray("功能项：3 错误\n");
const QByteArray kEmptyDiag = QByteArray("功能项无内容错误\n");

} // namespace

class TestPinoutLibCheck : public QObject {
    Q_OBJECT
private slots:
    void rejects_data();
    void rejects();
    void accepts_data();
    void accepts();
    void keepsContent();
    void characterSets();
    void packBytes_data();
    void packBytes();
    void packFileRoundTrip();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void packPaths_data();
    void packPaths();
    void encodeRules();
};

void TestPinoutLibCheck::rejects_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("diag");
    const QJsonObject ok = smallLib();
    const QJsonArray two{pin({"A"}, {}), pin({"B"}, {})};
    // Rows built this way expect nothing printed unless a diagnostic is given.
    auto row = [](const char* name, const QJsonObject& lib, const QByteArray& diag = QByteArray()) {
        QTest::newRow(name) << bytes(lib) << diag;
    };
    QTest::newRow("top level is an array") << QByteArray("[1,2]") << QByteArray();
    QTest::newRow("syntax error") << QByteArray("{\"chip_types\": [") << QByteArray();
    QTest::newRow("empty input") << QByteArray() << QByteArray();
    const QByteArray good = bytes(ok);
    QTest::newRow("trailing text") << good + " x" << QByteArray();
    QTest::newRow("two documents") << good + good << QByteArray();
    // Text after a NUL byte is still refused, so the parse covers the whole input.
    QTest::newRow("NUL byte then text") << good + QByteArray("\0 x", 3) << QByteArray();
    QTest::newRow("trailing comma") << QByteArray(good).replace("]}", "],}") << QByteArray();
    QTest::newRow("single quotes") << QByteArray(good).replace('"', '\'') << QByteArray();
    QTest::newRow("leading zero") << QByteArray(good).replace("\"mark\":1,\"name\"", "\"mark\":01,\"name\"")
                                  << QByteArray();
    QTest::newRow("bad escape") << QByteArray(good).replace("CHIPA", "CH\\xPA") << QByteArray();
    QTest::newRow("control character") << QByteArray(good).replace("CHIPA", "CH\tPA") << QByteArray();
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << QByteArray();
    // Nesting is refused even when properly closed.
    QTest::newRow("deep nesting closed") << QByteArray(5000, '[') + QByteArray(5000, ']') << QByteArray();
    QTest::newRow("member name twice")
        << QByteArray(good).replace("{\"mark\":1,\"name\"", "{\"mark\":1,\"mark\":1,\"name\"")
        << QByteArray();
    QTest::newRow("member name twice, escaped")
        << QByteArray(good).replace("{\"mark\":1,\"name\"", "{\"mark\":1,\"m\\u0061rk\":1,\"name\"")
        << QByteArray();
    QTest::newRow("cut short") << good.left(good.size() / 2) << QByteArray();
    QJsonObject noPacks = ok;
    noPacks.remove("chip_packagings");
    row("no chip_packagings", noPacks);
    QJsonObject emptyTypes = ok;
    emptyTypes["chip_types"] = QJsonArray();
    row("empty chip_types", emptyTypes);
    QJsonObject packsText = ok;
    packsText["chip_packagings"] = "abc";
    row("chip_packagings not an array", packsText);
    row("packaging not an object", library({QJsonValue(3)}, {chipType("C", "Q", 1)}));
    row("packaging mark missing", setPack0Key(ok, "mark", QJsonValue::Undefined));
    row("packaging mark a string", setPack0Key(ok, "mark", "1"));
    QTest::newRow("packaging mark with a fraction") << withRawMark("1.5") << QByteArray();
    // Marks must be written as plain integers: 1.0 and 1e0 are refused although their value is
    // whole.
    QTest::newRow("packaging mark written 1.0") << withRawMark("1.0") << QByteArray();
    QTest::newRow("packaging mark written 1e0") << withRawMark("1e0") << QByteArray();
    QTest::newRow("chip type mark written 1.0")
        << bytes(smallLib()).replace("{\"mark\":1,\"name\"", "{\"mark\":1.0,\"name\"") << QByteArray();
    QTest::newRow("pin_view entry written 2.0")
        << bytes(smallLib()).replace("\"pin_view\":[2,2]", "\"pin_view\":[2,2.0]") << QByteArray();
    // 4294967297 does not fit an int, and the next row does not fit 64 bits.
    QTest::newRow("packaging mark beyond int") << withRawMark("4294967297") << QByteArray();
    QTest::newRow("packaging mark beyond 64 bits") << withRawMark("123456789012345678901234") << QByteArray();
    row("two packagings with one mark",
        library({packaging(1, {2}, two), packaging(1, {2}, two)}, {chipType("C", "Q", 1)}));
    row("pin_view missing", setPack0Key(ok, "pin_view", QJsonValue::Undefined));
    row("pin_view empty", setPack0Key(ok, "pin_view", QJsonArray()));
    row("pin_info empty", setPack0Key(ok, "pin_info", QJsonArray()));
    row("pin_view sum 0", library({packaging(1, {0, 0}, two)}, {chipType("C", "Q", 1)}));
    row("pin_view negative side", library({packaging(1, {-1, 3}, two)}, {chipType("C", "Q", 1)}));
    row("pin_view holds a text", setPack0Key(ok, "pin_view", QJsonArray{"2", 2}));
    // pin_info must hold exactly the sum of pin_view: {2, 1} needs 3 pins but 2 are given.
    row("pin_info shorter than pin_view", library({packaging(1, {2, 1}, two)}, {chipType("C", "Q", 1)}));
    row("pin_info longer than pin_view", library({packaging(1, {1}, two)}, {chipType("C", "Q", 1)}));
    row("pin not an object", setPin(ok, 1, "P0.1"));
    row("pin without fun", setPin(ok, 1, QJsonObject{{"group", QJsonArray()}}));
    row("pin with empty fun", setPin(ok, 0, pinWithFuns({}, {})));
    row("pin without group", setPin(ok, 0, QJsonObject{{"fun", QJsonArray{fun("VDD", "P")}}}));
    row("group not an array",
        setPin(ok, 0, QJsonObject{{"fun", QJsonArray{fun("VDD", "P")}}, {"group", "VDD"}}));
    row("group name twice", setPin(ok, 1, pin({"P0.1", "UART0_TX"}, {"P0", "UART0", "P0"})));
    row("function entry of 3 texts",
        setPin(ok, 1, pinWithFuns({fun("P0.1"), QJsonArray{"UART0_TX", "O", "tx"}}, {"P0"})), kLenDiag3);
    row("function entry of 5 texts",
        setPin(ok, 1, pinWithFuns({fun("P0.1"), QJsonArray{"A", "O", "a", "b", "c"}}, {"P0"})),
        QByteArray("功能项：5 错误\n"));
    // A non-array entry prints length 0.
    row("function entry not an array", setPin(ok, 1, pinWithFuns({"P0.1"}, {"P0"})),
        QByteArray("功能项：0 错误\n"));
    row("function entry with empty description",
        setPin(ok, 1, pinWithFuns({fun("P0.1"), QJsonArray{"UART0_TX", "O", "", "发送"}}, {"P0"})),
        kEmptyDiag);
    // A number in a text field gets the same empty-content diagnostic as an empty description.
    row("function entry with a number",
        setPin(ok, 1, pinWithFuns(QJsonArray{QJsonValue(QJsonArray{"P0.1", "IO", 3, "c"})}, {"P0"})),
        kEmptyDiag);
    // Each group must begin some function name on its pin. UART1 begins none, and UART0 occurs
    // inside X_UART0 but not at its start.
    row("group begins no function name", setPin(ok, 1, pin({"P0.1", "UART0_TX"}, {"P0", "UART1"})));
    row("group is prefix of no name but contained", setPin(ok, 1, pin({"P0.1", "X_UART0"}, {"P0", "UART0"})));
    // Two functions need a group, while a single function may have none, as the accepted rows
    // show.
    row("no group and two functions", setPin(ok, 0, pin({"VDD:P", "VSS:P"}, {})));
    // The group list is checked before the entries: no entry diagnostic.
    row("duplicate group before short entry",
        setPin(ok, 1, pinWithFuns({fun("P0.1"), QJsonArray{"P0_X", "O", "x"}}, {"P0", "P0"})));
    QJsonObject typeNotObject = ok;
    typeNotObject["chip_types"] = QJsonArray{"LMQ"};
    row("chip type not an object", typeNotObject);
    row("chip type name empty", setType0Key(ok, "name", ""));
    row("chip type name missing", setType0Key(ok, "name", QJsonValue::Undefined));
    row("chip type packaging missing", setType0Key(ok, "packaging", QJsonValue::Undefined));
    row("chip type packaging a number", setType0Key(ok, "packaging", 32));
    row("chip type mark a string", setType0Key(ok, "mark", "1"));
    row("chip type mark names no packaging", setType0Key(ok, "mark", 2));
    QJsonObject secondTypeBad = ok;
    secondTypeBad["chip_types"] = QJsonArray{chipType("A", "Q", 1), chipType("B", "Q", 7)};
    row("second chip type names no packaging", secondTypeBad);
    QTest::newRow("binary bytes") << QByteArray("\x80\x81\x82\x83\x84\x85", 6) << QByteArray();
    // Bytes after a byte-order mark that are not valid UTF-8 are refused.
    QTest::newRow("bom then invalid UTF-8") << QByteArray("\xEF\xBB\xBF{\"a\":\"\xC0\xAF\"}") << QByteArray();
}

void TestPinoutLibCheck::rejects() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, diag);
    // The result starts as true, so the test proves the call writes false. It must also leave an
    // empty library and give a reason.
    LibResult result{true, {}};
    QString why;
    // Stdout is captured so the printed diagnostic can be compared byte for byte.
    const QByteArray printed = captureStdout([&] { result = PinoutLibCtrl::setDatasToImage(data, &why); });
    QVERIFY(!result.first);
    QCOMPARE(result.second, PinoutLib());
    QVERIFY(!why.isEmpty());
    QCOMPARE(printed, diag);
}

void TestPinoutLibCheck::accepts_data() {
    QTest::addColumn<QByteArray>("data");
    const QJsonObject ok = smallLib();
    QTest::newRow("small library") << bytes(ok);
    QTest::newRow("with byte-order mark") << QByteArray("\xEF\xBB\xBF") + bytes(ok);
    QJsonObject extra = ok;
    extra["comment"] = "ignored";
    QTest::newRow("extra keys ignored") << bytes(setPack0Key(extra, "author", "x"));
    // Negative marks are allowed as long as type and packaging agree.
    QTest::newRow("negative marks") << bytes(setType0Key(setPack0Key(ok, "mark", -7), "mark", -7));
    // A side of 0 is allowed when the sum still matches the four pins.
    QTest::newRow("empty side in pin_view") << bytes(setPack0Key(ok, "pin_view", QJsonArray{4, 0}));
    QTest::newRow("empty group on single function")
        << bytes(library({packaging(1, {1}, {pin({"GND:P"}, {})})}, {chipType("C", "Q", 1)}));
    QTest::newRow("unknown type text") << bytes(setPin(ok, 0, pin({"ANT:RF"}, {})));
    // A single function may carry a group that begins its name.
    QTest::newRow("entry 0 carries the group") << bytes(setPin(ok, 1, pin({"P0.1"}, {"P0"})));
    QTest::newRow("pretty printed") << QJsonDocument(ok).toJson(QJsonDocument::Indented);
    // Escapes, exponents and every JSON value kind are accepted inside ignored keys.
    QTest::newRow("escapes and exponents")
        << QByteArray(bytes(ok))
               .replace("\"pin_view\":[2,2]",
                        "\"pin_view\":[2,2],\"note\":[-0.5e+3,1E2,0,1.25E-2,true,false,null,{},[]]")
               .replace("CHIPA", "CH\\u0049PA\\n\\/\\\"");
}

void TestPinoutLibCheck::accepts() {
    QFETCH(QByteArray, data);
    QString why;
    const LibResult result = PinoutLibCtrl::setDatasToImage(data, &why);
    QVERIFY2(result.first, qPrintable(why));
    QVERIFY(!result.second.types.isEmpty());
}

void TestPinoutLibCheck::keepsContent() {
    const LibResult r = PinoutLibCtrl::setDatasToImage(bytes(smallLib()));
    QVERIFY(r.first);
    QCOMPARE(r.second.packagings.size(), 1);
    const ChipPackaging& p = r.second.packagings.at(0);
    QCOMPARE(p.mark, 1);
    QCOMPARE(p.pin_view, QList<int>({2, 2}));
    QCOMPARE(p.pin_info.size(), 4);
    QCOMPARE(p.pin_info.at(2).group, QStringList({"P0", "UART0", "SWD"}));
    QCOMPARE(p.pin_info.at(2).fun.at(1),
             QStringList({"UART0_RX", "I", "UART0_RX function", QString::fromUtf8("UART0_RX 功能")}));
    QCOMPARE(r.second.types, QList<ChipType>({ChipType{"CHIPA", "QFN 4-PIN", 1}}));
    // The raw mark texts of the rejection table reach the mark check.
    for (const char* mark : {"1.5", "1.0", "-1E0", "4294967297", "123456789012345678901234", "\"1\""}) {
        QString why;
        QVERIFY(!PinoutLibCtrl::setDatasToImage(withRawMark(mark), &why).first);
        QVERIFY2(why.contains("\"mark\" is missing or not an integer"), qPrintable(why));
    }
    // INT_MAX is accepted for both the packaging and the type, so the int bound is inclusive.
    QVERIFY(PinoutLibCtrl::setDatasToImage(
                withRawMark("2147483647").replace("{\"mark\":1,\"name\"", "{\"mark\":2147483647,\"name\""))
                .first);
}

void TestPinoutLibCheck::characterSets() {
    // A library in a legacy Chinese encoding is detected and decoded.
    QJsonObject lib = smallLib();
    lib = setPin(lib, 0,
                 pinWithFuns(QJsonArray{QJsonValue(QJsonArray{
                                 "VDD", "P", "Power supply of the digital and analog parts",
                                 QString::fromUtf8("电源，为数字和模拟部分供电，请就近接去耦电容到地")})},
                             {}));
    const QByteArray utf8 = QJsonDocument(lib).toJson();
    // GB18030 bytes differ from the UTF-8 ones, so detection is actually exercised.
    const QByteArray gb = QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8(utf8));
    QVERIFY(gb != utf8);
    QString text;
    QVERIFY(PinoutLibCtrl::decodeTextBytes(gb, &text));
    QCOMPARE(text, QString::fromUtf8(utf8));
    // Loading runs the same decoding, and the long Chinese description survives intact.
    const LibResult r = PinoutLibCtrl::setDatasToImage(gb);
    QVERIFY(r.first);
    QCOMPARE(r.second.packagings.at(0).pin_info.at(0).fun.at(0).at(3),
             QString::fromUtf8("电源，为数字和模拟部分供电，请就近接去耦电容到地"));
    // Tiny ASCII and UTF-8 texts never go to the detector.
    QVERIFY(PinoutLibCtrl::decodeTextBytes("{}", &text));
    QCOMPARE(text, QString("{}"));
    QVERIFY(PinoutLibCtrl::decodeTextBytes("\"\xE7\x94\xB5\"", &text));
    QCOMPARE(text, QString::fromUtf8("\"电\""));
}

void TestPinoutLibCheck::packBytes_data() {
    QTest::addColumn<QByteArray>("pack");
    QTest::addColumn<bool>("ok");
    // "{\"a\":1}" is 7 bytes, so the pack is 11: 7 scrambled bytes plus 4 sum bytes. The flipped
    // bytes 0, 3, 6 and 10 cover the body start, middle and end and the top sum byte.
    const QByteArray good = PinoutLibCtrl::encodePackBytes("{\"a\":1}");
    QTest::newRow("valid") << good << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("4 bytes") << QByteArray(4, '\0') << false;
    // Packing empty text yields only the 4 sum bytes, and decoding refuses it.
    QTest::newRow("4 bytes of a packed empty text") << PinoutLibCtrl::encodePackBytes("") << false;
    for (int i : {0, 3, good.size() - 5, good.size() - 1}) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x01);
        QTest::newRow(qPrintable(QStringLiteral("byte %1 changed").arg(i))) << bad << false;
    }
    QTest::newRow("truncated") << good.left(good.size() - 1) << false;
}

void TestPinoutLibCheck::packBytes() {
    QFETCH(QByteArray, pack);
    QFETCH(bool, ok);
    QByteArray plain;
    QCOMPARE(PinoutLibCtrl::decodePackBytes(pack, &plain), ok);
    // The plain bytes are compared only when decoding succeeds.
    if (ok)
        QCOMPARE(plain, QByteArray("{\"a\":1}"));
}

void TestPinoutLibCheck::packFileRoundTrip() {
    const QByteArray json = QJsonDocument(smallLib()).toJson();
    QVERIFY(writeFile("lib.json", json));
    QString why;
    // An empty output path puts lib.pack beside the JSON, following the default rule in packPaths.
    QVERIFY2(PinoutLibCtrl::encodeJsonFile("lib.json", QString(), true, &why), qPrintable(why));
    QFile f("lib.pack");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pack = f.readAll();
    // Layout: scrambled bytes, then the little-endian sum of the plain ones.
    QCOMPARE(pack.size(), json.size() + 4);
    quint32 sum = 0;
    for (int i = 0; i < json.size(); ++i) {
        // Each body byte is the plain byte XOR kLibScrambleKey, while the sum adds the plain
        // bytes.
        QCOMPARE(quint8(pack[i]), quint8(quint8(json[i]) ^ PinoutLibCtrl::kLibScrambleKey));
        sum += quint8(json[i]);
    }
    // Only the lowest and highest bytes of the little-endian 32-bit sum are checked.
    QCOMPARE(quint8(pack[json.size()]), quint8(sum & 0xFF));
    QCOMPARE(quint8(pack[json.size() + 3]), quint8(sum >> 24));
    const LibResult from_pack = PinoutLibCtrl::decodeLoadPackFile("lib.pack");
    const LibResult from_json = PinoutLibCtrl::loadLibJsonFile("lib.json");
    QVERIFY(from_pack.first && from_json.first);
    // Both routes must give an equal library.
    QCOMPARE(from_pack.second, from_json.second);
    QVERIFY(!PinoutLibCtrl::decodeLoadPackFile("missing.pack").first);
}

// A named pipe would block a plain open and a huge file would be read whole:
// both are refused with a reason, quickly.
void TestPinoutLibCheck::specialFilesRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("pipe .json") << "fifo"
                                << "json";
    QTest::newRow("pipe .pack") << "fifo"
                                << "pack";
    QTest::newRow("over 16 MiB .json") << "big"
                                       << "json";
    QTest::newRow("over 16 MiB .pack") << "big"
                                       << "pack";
}

void TestPinoutLibCheck::specialFilesRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.") + suffix);
    if (kind == QLatin1String("fifo")) {
        // mkfifo is POSIX, so this row needs a POSIX system.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over kPinLibraryFileLimit is enough for the size refusal.
        QVERIFY(f.resize(kPinLibraryFileLimit + 1)); // sparse: no 16 MiB written
    }
    QString why;
    const LibResult r = suffix == QLatin1String("json") ? PinoutLibCtrl::loadLibJsonFile(path, &why)
                                                        : PinoutLibCtrl::decodeLoadPackFile(path, &why);
    QVERIFY(!r.first);
    QVERIFY(!why.isEmpty());
}

void TestPinoutLibCheck::packPaths_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // By default a .json extension in any case becomes .pack, and only the last suffix is
    // replaced.
    QTest::newRow("default") << "d/lib.json"
                             << ""
                             << "d/lib.pack";
    QTest::newRow("default upper case") << "d/lib.JSON"
                                        << ""
                                        << "d/lib.pack";
    QTest::newRow("default two dots") << "d/lib.v2.json"
                                      << ""
                                      << "d/lib.v2.pack";
    // A dot in a folder name is not taken as an extension, so .pack is appended.
    QTest::newRow("default no extension") << "d.x/lib"
                                          << ""
                                          << "d.x/lib.pack";
    // A given path without an extension gets .pack, and one with an extension is kept as is.
    QTest::newRow("given without extension") << "lib.json"
                                             << "out/chip"
                                             << "out/chip.pack";
    QTest::newRow("given with extension") << "lib.json"
                                          << "out/chip.bin"
                                          << "out/chip.bin";
}

void TestPinoutLibCheck::packPaths() {
    QFETCH(QString, json);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QCOMPARE(PinoutLibCtrl::getPackPath(json, given), expected);
}

void TestPinoutLibCheck::encodeRules() {
    const QByteArray bad = bytes(setType0Key(smallLib(), "mark", 9));
    QVERIFY(writeFile("bad.json", bad));
    QString why;
    // Checked: an invalid library is not packed and no file appears.
    QVERIFY(!PinoutLibCtrl::encodeJsonFile("bad.json", "bad_checked.pack", true, &why));
    QVERIFY(why.contains("mark 9"));
    QVERIFY(!QFile::exists("bad_checked.pack"));
    // Unchecked: any file is packed, and reading it back rejects it.
    QVERIFY(PinoutLibCtrl::encodeJsonFile("bad.json", "bad_raw", false));
    QByteArray plain;
    QFile raw("bad_raw.pack");
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(PinoutLibCtrl::decodePackBytes(raw.readAll(), &plain));
    QCOMPARE(plain, bad);
    QVERIFY(!PinoutLibCtrl::decodeLoadPackFile("bad_raw.pack").first);
    // A missing source creates nothing; the source is never overwritten.
    QVERIFY(!PinoutLibCtrl::encodeJsonFile("none.json", "none.pack", false));
    QVERIFY(!QFile::exists("none.pack"));
    // Using the source as the output is refused, and the source bytes stay unchanged.
    QVERIFY(!PinoutLibCtrl::encodeJsonFile("bad.json", "bad.json", false, &why));
    QFile src("bad.json");
    QVERIFY(src.open(QIODevice::ReadOnly));
    QCOMPARE(src.readAll(), bad);
    // An existing output is replaced as a whole.
    QVERIFY(writeFile("ok.json", bytes(smallLib())));
    // The old 100000-byte file is longer than the new pack. If any of its tail were kept, the
    // trailing sum would not match and loading would fail.
    QVERIFY(writeFile("ok.pack", QByteArray(100000, 'x')));
    QVERIFY(PinoutLibCtrl::encodeJsonFile("ok.json"));
    QVERIFY(PinoutLibCtrl::decodeLoadPackFile("ok.pack").first);
}

QTEST_GUILESS_MAIN(TestPinoutLibCheck)
#include "test_pinout_lib_check.moc"
