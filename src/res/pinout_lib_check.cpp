// Checking and decoding of pin library files: character set, JSON schema and
// the scrambled ".pack" form.
#include "res/pinout_lib_ctrl.h"

#include "fun/fun.h"
#include "fun/safe_write.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextCodec>
#include <QVariant>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <uchardet.h>

namespace {

// Returns false on every call so that callers can write "return fail(why, ...)"; why may be null,
// and each call overwrites the text, so why holds the last failure.
bool fail(QString* why, const QString& text) {
    if (why)
        *why = text;
    return false;
}

// Diagnostics for library authors; the user of the tool sees nothing.
void consoleLine(const QString& line) {
    // Written as UTF-8 with a newline and flushed at once, so each line appears immediately
    // instead of waiting in the stdio buffer.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A JSON value that holds an integer in the int range. The JSON reader keeps
// whole numbers as integers and everything else (fractions, values beyond
// 64 bits) as doubles, which are refused here, like strings and the rest.
bool jsonInt(const QJsonValue& v, int* out) {
    // Example: 42 passes; 42.5 is kept as a double and fails the type test; "42" is a string and
    // fails here; 3000000000 is a long long but lies outside int and fails the range test.
    if (!v.isDouble())
        return false;
    const QVariant var = v.toVariant();
    if (var.userType() != QMetaType::LongLong)
        return false;
    const qlonglong n = var.toLongLong();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    *out = int(n);
    return true;
}

// A missing key gives an undefined value, which is not an array, so an absent key and an empty
// array both give false.
bool nonEmptyArray(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isArray() && !v.toArray().isEmpty();
}

// Strict JSON syntax check (RFC 8259) ahead of the JSON reader. The Qt 5.15
// reader leaks the partly built document on a syntax error and the replaced
// value of a member name that occurs twice in one object, so such texts
// never reach it: a folder of broken files would lose memory at every
// reload. A library with a doubled member name is ambiguous anyway.
struct NumberForms {
    // Each set holds the array index i of a packaging or type whose number was written with a
    // fraction or exponent; checkPackaging and checkChipType refuse those indices.
    QSet<int> pack_marks; // chip_packagings[i].mark
    QSet<int> type_marks; // chip_types[i].mark
    QSet<int> pack_views; // an element of chip_packagings[i].pin_view
};

// Walks the bytes once by recursive descent with p as the cursor. ok() is called once; afterwards
// offset() tells how far the walk got and forms holds the number spellings it noted.
class JsonSyntax {
public:
    explicit JsonSyntax(const QByteArray& text)
        : begin(text.constData()), p(text.constData()), end(text.constData() + text.size()) {}
    // Counts bytes from the start of the text given to the constructor. For {"a":} the walk stops
    // at 5, the closing brace where a value was due.
    qint64 offset() const { return p - begin; }
    // Where an integer is expected but the number is written with a fraction
    // or an exponent (1.0, 1e2): the JSON reader cannot tell these apart.
    NumberForms forms;
    // The text must be exactly one value with only whitespace around it; trailing bytes, such as a
    // second object, leave p short of end.
    bool ok() {
        ws();
        if (!value(0))
            return false;
        ws();
        return p == end;
    }

private:
    static constexpr int kMaxDepth = 512; // libraries nest five levels deep
    const char* begin;
    const char* p;
    const char* end;
    QByteArrayList path; // member names and "#index" of array elements

    // Only numbers inside an element of a top-level array are recorded, so path[1] must be an
    // index such as "#3". For chip_packagings[3].mark written as 1.0 the path is chip_packagings,
    // #3, mark, and index 3 goes into pack_marks. A pin_view element adds a fourth step "#k".
    // Numbers with no '.', 'e' or 'E' are never recorded.
    void noteNumber(const char* from) {
        const QByteArray token(from, int(p - from));
        if (path.size() < 3 || !path.at(1).startsWith('#') ||
            (!token.contains('.') && !token.contains('e') && !token.contains('E')))
            return;
        const int idx = path.at(1).mid(1).toInt();
        if (path.size() == 3 && path.at(2) == "mark" && path.at(0) == "chip_packagings")
            forms.pack_marks.insert(idx);
        else if (path.size() == 3 && path.at(2) == "mark" && path.at(0) == "chip_types")
            forms.type_marks.insert(idx);
        else if (path.size() == 4 && path.at(2) == "pin_view" && path.at(0) == "chip_packagings")
            forms.pack_views.insert(idx);
    }
    // The step is pushed before descending and popped afterwards even when the value fails, so
    // path names exactly where the walk is.
    bool nested(const QByteArray& step, int depth) {
        path.append(step);
        const bool ok = value(depth);
        path.removeLast();
        return ok;
    }

    // Only the four JSON whitespace characters are skipped; any other byte, such as a form feed,
    // is left to fail as an unexpected value or separator.
    void ws() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    // Never reads past end; on a mismatch nothing is consumed.
    bool eat(char c) {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Matches a keyword byte by byte: "trux" fails at the x, with p left after the part that
    // matched.
    bool word(const char* w) {
        for (; *w; ++w) {
            if (!eat(*w))
                return false;
        }
        return true;
    }
    // Needs at least one digit; with none it returns false and p does not move.
    bool digits() {
        const char* start = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > start;
    }
    // Follows the JSON number grammar. A leading 0 is taken alone, so for "01" the walk stops
    // after the 0 and the enclosing list fails at the 1. "1." and "1e" fail because digits must
    // follow, and a lone "-" fails.
    bool number() {
        eat('-');
        if (!eat('0') && !digits())
            return false;
        if (eat('.') && !digits())
            return false;
        if (eat('e') || eat('E')) {
            if (!eat('+'))
                eat('-');
            return digits();
        }
        return true;
    }
    // The member name as the reader will see it: escapes resolved.
    static QByteArray memberName(const char* from, const char* to) {
        const QByteArray raw(from, int(to - from));
        if (!raw.contains('\\'))
            return raw.mid(1, raw.size() - 2); // without the quotes
        const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]");
        return doc.array().at(0).toString().toUtf8();
    }
    // Leaves p just after the closing quote. Raw bytes below 0x20 are refused inside strings, as
    // JSON requires; bytes from 0x80 up pass unchecked, since the text comes from QString::toUtf8.
    bool string() {
        if (!eat('"'))
            return false;
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (p >= end)
                return false;
            const char e = *p++;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i, ++p) {
                    if (p >= end || !std::isxdigit(static_cast<unsigned char>(*p)))
                        return false;
                }
            } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    // Shared by objects and arrays. An empty container closes at once; otherwise items are
    // separated by commas, so a trailing comma as in [1,] fails because ']' is not a valid item.
    template <typename Item> bool list(char close, int depth, Item item) {
        ws();
        if (eat(close))
            return true;
        do {
            ws();
            if (!item(depth))
                return false;
            ws();
        } while (eat(','));
        return eat(close);
    }
    bool value(int depth) {
        // Depth grows by one per nested value, so kMaxDepth bounds the recursion: a text of
        // thousands of opening brackets fails instead of using up the stack.
        if (p >= end || depth > kMaxDepth)
            return false;
        switch (*p) {
        case '{':
            ++p;
            // names is captured by value in a mutable lambda, so each object has its own set of
            // names. A name repeated in one object fails; the same name in sibling objects does
            // not.
            return list('}', depth, [this, names = QSet<QByteArray>()](int d) mutable {
                const char* start = p;
                if (!string())
                    return false;
                const QByteArray name = memberName(start, p);
                if (names.contains(name))
                    return false;
                names.insert(name);
                ws();
                if (!eat(':'))
                    return false;
                ws();
                return nested(name, d + 1);
            });
        case '[':
            ++p;
            // i counts only the elements of this array, giving path steps "#0", "#1" and so on.
            return list(']', depth, [this, i = 0](int d) mutable {
                return nested('#' + QByteArray::number(i++), d + 1);
            });
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        // Any other byte must start a number; an unexpected byte such as '}' where a value is due
        // fails here with p left on it.
        default: {
            const char* start = p;
            if (!number())
                return false;
            // The token is cut out between start and the current p, so this call must come right
            // after number().
            noteNumber(start);
            return true;
        }
        }
    }
};

// Lets the unique_ptr free the detector on every return path of detectCharset.
struct UchardetDeleter {
    void operator()(uchardet_t u) const { uchardet_delete(u); }
};

// Returns the detector's character-set name, or an empty array when the detector cannot be created
// or refuses the data; the caller gives the name to QTextCodec::codecForName.
QByteArray detectCharset(const QByteArray& bytes) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetDeleter> det(uchardet_new());
    if (!det)
        return QByteArray();
    if (uchardet_handle_data(det.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return QByteArray();
    uchardet_data_end(det.get());
    return QByteArray(uchardet_get_charset(det.get()));
}

QString funPlace(int p, int pin, int f) {
    return QStringLiteral("chip_packagings[%1].pin_info[%2].fun[%3]").arg(p).arg(pin).arg(f);
}

// Each entry must be an array of exactly four non-empty strings. Three texts fail with "found 3";
// a value that is not an array reports 0. Besides filling why, a diagnostic line is printed to
// standard output.
bool checkFunEntry(const QJsonValue& v, const QString& place, QString* why) {
    const QJsonArray entry = v.toArray();
    if (!v.isArray() || entry.size() != 4) {
        consoleLine(QStringLiteral("功能项：%1 错误").arg(v.isArray() ? entry.size() : 0));
        return fail(why, QStringLiteral("%1: a function entry needs exactly 4 texts, found %2")
                             .arg(place)
                             .arg(v.isArray() ? entry.size() : 0));
    }
    for (const QJsonValue& e : entry) {
        if (!e.isString() || e.toString().isEmpty()) {
            consoleLine(QStringLiteral("功能项无内容错误"));
            return fail(
                why,
                QStringLiteral("%1: every text of a function entry must be a non-empty string").arg(place));
        }
    }
    return true;
}

// Fills out while checking; on failure out is left partly filled and the caller drops it. "fun"
// must be non-empty, and "group" must be an array of distinct strings.
bool checkPin(const QJsonValue& pv, int p, int pin, PinInfo* out, QString* why) {
    const QString place = QStringLiteral("chip_packagings[%1].pin_info[%2]").arg(p).arg(pin);
    const QJsonObject o = pv.toObject();
    if (!pv.isObject() || !nonEmptyArray(o, "fun"))
        return fail(why, place + QStringLiteral(": \"fun\" is missing or empty"));
    if (!o.contains(QLatin1String("group")))
        return fail(why, place + QStringLiteral(": \"group\" is missing"));
    const QJsonValue gv = o.value(QLatin1String("group"));
    if (!gv.isArray())
        return fail(why, place + QStringLiteral(": \"group\" is not an array"));
    QSet<QString> seen;
    for (const QJsonValue& g : gv.toArray()) {
        if (!g.isString())
            return fail(why, place + QStringLiteral(": a group name is not a string"));
        if (seen.contains(g.toString()))
            return fail(why, place + QStringLiteral(": group \"%1\" occurs twice").arg(g.toString()));
        seen.insert(g.toString());
        out->group.append(g.toString());
    }
    const QJsonArray funs = o.value(QLatin1String("fun")).toArray();
    for (int f = 0; f < funs.size(); ++f) {
        if (!checkFunEntry(funs.at(f), funPlace(p, pin, f), why))
            return false;
        const QJsonArray e = funs.at(f).toArray();
        out->fun.append({e.at(0).toString(), e.at(1).toString(), e.at(2).toString(), e.at(3).toString()});
    }
    // Every group must be a prefix of the first text of at least one function: group "UART1" is
    // satisfied by a function "UART1_TX".
    for (const QString& g : out->group) {
        bool found = false;
        for (const PinFun& f : out->fun)
            found = found || f.at(0).startsWith(g);
        if (!found)
            return fail(why,
                        place + QStringLiteral(": group \"%1\" begins no function name of the pin").arg(g));
    }
    // A pin with no groups and two functions fails here; with groups, any number of functions is
    // allowed.
    if (out->group.isEmpty() && out->fun.size() != 1)
        return fail(why, place + QStringLiteral(": a pin without groups must have exactly one function"));
    return true;
}

// marks is shared by all packagings of the file, so a mark used again by a later packaging fails.
// checkLibDatas later uses the same set to resolve the marks of the types.
bool checkPackaging(const QJsonValue& v, int p, const NumberForms& forms, QSet<int>& marks,
                    ChipPackaging* out, QString* why) {
    const QString place = QStringLiteral("chip_packagings[%1]").arg(p);
    const QJsonObject o = v.toObject();
    if (!v.isObject())
        return fail(why, place + QStringLiteral(": not an object"));
    if (!jsonInt(o.value(QLatin1String("mark")), &out->mark) || forms.pack_marks.contains(p))
        return fail(why, place + QStringLiteral(": \"mark\" is missing or not an integer"));
    if (marks.contains(out->mark))
        return fail(why, place + QStringLiteral(": mark %1 is used by an earlier packaging").arg(out->mark));
    marks.insert(out->mark);
    if (!nonEmptyArray(o, "pin_view") || !nonEmptyArray(o, "pin_info"))
        return fail(why, place + QStringLiteral(": \"pin_view\" or \"pin_info\" is missing or empty"));
    // The sum is kept in qint64 so that adding many int counts cannot overflow. For example,
    // pin_view [8, 8, 8, 8] adds up to 32, so pin_info must hold exactly 32 entries; all zeros add
    // up to 0 and fail.
    qint64 sum = 0;
    for (const QJsonValue& n : o.value(QLatin1String("pin_view")).toArray()) {
        int count = 0;
        // A side with a negative pin count cannot be drawn.
        if (!jsonInt(n, &count) || count < 0 || forms.pack_views.contains(p))
            return fail(why, place + QStringLiteral(": \"pin_view\" holds a value that is not a pin count"));
        sum += count;
        out->pin_view.append(count);
    }
    const QJsonArray pins = o.value(QLatin1String("pin_info")).toArray();
    if (sum <= 0 || sum != pins.size())
        return fail(why, place + QStringLiteral(": \"pin_info\" has %1 pins but \"pin_view\" adds up to %2")
                                     .arg(pins.size())
                                     .arg(sum));
    for (int i = 0; i < pins.size(); ++i) {
        PinInfo pin;
        if (!checkPin(pins.at(i), p, i, &pin, why))
            return false;
        out->pin_info.append(pin);
    }
    return true;
}

// Checks only the form of a type: a non-empty name, a non-empty packaging text and an integer
// mark. The mark is resolved later in checkLibDatas, and several types may share one mark.
bool checkChipType(const QJsonValue& v, int t, const NumberForms& forms, ChipType* out, QString* why) {
    const QString place = QStringLiteral("chip_types[%1]").arg(t);
    const QJsonObject o = v.toObject();
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue pack = o.value(QLatin1String("packaging"));
    if (!v.isObject() || !name.isString() || name.toString().isEmpty())
        return fail(why, place + QStringLiteral(": \"name\" is missing or empty"));
    if (!pack.isString() || pack.toString().isEmpty())
        return fail(why, place + QStringLiteral(": \"packaging\" is missing or empty"));
    if (!jsonInt(o.value(QLatin1String("mark")), &out->mark) || forms.type_marks.contains(t))
        return fail(why, place + QStringLiteral(": \"mark\" is missing or not an integer"));
    out->name = name.toString();
    out->packaging = pack.toString();
    return true;
}

// Packagings are checked before types because their marks must all be known before the types refer
// to them. The first error ends the check, and the result then carries an empty library.
LibResult checkLibDatas(const QJsonDocument& doc, const NumberForms& forms, QString* why) {
    const QJsonObject top = doc.object();
    if (!doc.isObject() || !nonEmptyArray(top, "chip_packagings") || !nonEmptyArray(top, "chip_types")) {
        fail(why, QStringLiteral("the file must be an object with non-empty \"chip_packagings\" and "
                                 "\"chip_types\" arrays"));
        return {false, {}};
    }
    PinoutLib lib;
    QSet<int> marks;
    const QJsonArray packs = top.value(QLatin1String("chip_packagings")).toArray();
    for (int p = 0; p < packs.size(); ++p) {
        ChipPackaging packaging;
        if (!checkPackaging(packs.at(p), p, forms, marks, &packaging, why))
            return {false, {}};
        lib.packagings.append(packaging);
    }
    const QJsonArray types = top.value(QLatin1String("chip_types")).toArray();
    for (int t = 0; t < types.size(); ++t) {
        ChipType type;
        if (!checkChipType(types.at(t), t, forms, &type, why))
            return {false, {}};
        lib.types.append(type);
    }
    // Links each type to a packaging through its mark only; the packaging text of the type is not
    // compared with anything.
    for (int t = 0; t < lib.types.size(); ++t) {
        if (!marks.contains(lib.types.at(t).mark)) {
            fail(why, QStringLiteral("chip_types[%1]: mark %2 names no packaging of the file")
                          .arg(t)
                          .arg(lib.types.at(t).mark));
            return {false, {}};
        }
    }
    return {true, lib};
}

} // namespace

// The document is already parsed, so there is no record of how numbers were written: an integer
// spelled 1.0 is judged only by how the reader stored it.
LibResult PinoutLibCtrl::getAndCheckLibDatas(const QJsonDocument& doc, QString* why) {
    return checkLibDatas(doc, NumberForms(), why);
}

bool PinoutLibCtrl::decodeTextBytes(const QByteArray& bytes, QString* text, QString* why) {
    // A byte-order mark and strict UTF-8 are decided here: a detector guesses
    // from statistics and misjudges small or plain ASCII files.
    static const QByteArray bom("\xEF\xBB\xBF");
    // When the mark is present, the rest must be valid UTF-8; there is no fallback to the
    // detector.
    if (bytes.startsWith(bom)) {
        const std::optional<QString> utf8 = Fun::decodeUtf8(bytes.mid(bom.size()));
        if (!utf8)
            return fail(why, QStringLiteral("the text starts as UTF-8 but holds invalid UTF-8 bytes"));
        *text = *utf8;
        return true;
    }
    if (const std::optional<QString> utf8 = Fun::decodeUtf8(bytes)) {
        *text = *utf8;
        return true;
    }
    // Only text that is not valid UTF-8 reaches the detector; a name it cannot give, or that
    // QTextCodec does not know, fails.
    const QByteArray charset = detectCharset(bytes);
    QTextCodec* codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    if (!codec)
        return fail(why, QStringLiteral("the character set of the text is not recognised"));
    *text = codec->toUnicode(bytes);
    return true;
}

// Decodes to text, re-encodes as UTF-8, runs the strict syntax pass, parses, then checks the
// schema with the number forms the pass noted. Byte offsets in error texts count in the UTF-8
// re-encoding, which can differ from the file's own bytes when the file used another character
// set.
LibResult PinoutLibCtrl::setDatasToImage(const QByteArray& bytes, QString* why) {
    QString text;
    if (!decodeTextBytes(bytes, &text, why))
        return {false, {}};
    const QByteArray utf8 = text.toUtf8();
    JsonSyntax syntax(utf8);
    if (!syntax.ok()) {
        fail(why, QStringLiteral("JSON syntax error near byte %1").arg(syntax.offset()));
        return {false, {}};
    }
    // The reader's own error is still checked; the strict pass does not replace it.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &err);
    if (err.error != QJsonParseError::NoError) {
        fail(why,
             QStringLiteral("JSON syntax error at offset %1: %2").arg(err.offset).arg(err.errorString()));
        return {false, {}};
    }
    return checkLibDatas(doc, syntax.forms, why);
}

// Layout: every byte is XORed with kLibScrambleKey, then four trailer bytes hold the sum of the
// plain bytes, lowest byte first. Example: plain "AB" sums 0x41 + 0x42 = 0x83, so the trailer is
// 83 00 00 00. If the sum passes 32 bits, ok is false and the trailer keeps only the low 32 bits.
QByteArray PinoutLibCtrl::encodePackBytes(const QByteArray& plain, bool* ok) {
    QByteArray out(plain.size() + 4, '\0');
    quint64 sum = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const auto b = quint8(plain.at(i));
        sum += b;
        out[i] = char(b ^ kLibScrambleKey);
    }
    // The trailer holds 32 bits; a larger sum could never be checked.
    if (ok)
        *ok = sum <= 0xFFFFFFFFull;
    for (int k = 0; k < 4; ++k)
        out[plain.size() + k] = char((sum >> (8 * k)) & 0xFF);
    return out;
}

// Reverses encodePackBytes: reads the trailer lowest byte first, unscrambles the rest into plain
// and compares the byte sums. The sum is kept in 64 bits, so a payload whose sum passes 32 bits
// can never match. A file of 4 bytes or fewer would have no payload and is refused.
bool PinoutLibCtrl::decodePackBytes(const QByteArray& pack, QByteArray* plain, QString* why) {
    if (pack.size() <= 4)
        return fail(why, QStringLiteral("a pack file needs more than 4 bytes"));
    const int n = pack.size() - 4;
    quint32 expected = 0;
    for (int k = 0; k < 4; ++k)
        expected |= quint32(quint8(pack.at(n + k))) << (8 * k);
    plain->resize(n);
    quint64 sum = 0;
    for (int i = 0; i < n; ++i) {
        const auto b = quint8(quint8(pack.at(i)) ^ kLibScrambleKey);
        (*plain)[i] = char(b);
        sum += b;
    }
    if (sum != expected)
        return fail(why, QStringLiteral("the check sum of the pack file does not match its content"));
    return true;
}

namespace {

bool readLibFile(const QString& path, QByteArray* bytes, QString* why) {
    // Tested first so that a missing file gets its own message.
    if (!QFileInfo::exists(path))
        return fail(why, QStringLiteral("%1 does not exist").arg(path));
    // Pipes and devices are refused unopened; the size limit holds even for
    // a file that grows while it is read.
    FileReadResult file = Fun::readRegularFile(path, PinoutLibCtrl::kMaxLibFileSize);
    if (!file.ok)
        return fail(why, file.error);
    *bytes = std::move(file.data);
    return true;
}

} // namespace

LibResult PinoutLibCtrl::loadLibJsonFile(const QString& path, QString* why) {
    // The test ignores case, so "lib.JSON" is accepted; the pack loader has no suffix test.
    if (QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) != 0) {
        fail(why, QStringLiteral("%1 is not a .json file").arg(path));
        return {false, {}};
    }
    QByteArray bytes;
    if (!readLibFile(path, &bytes, why))
        return {false, {}};
    return setDatasToImage(bytes, why);
}

LibResult PinoutLibCtrl::decodeLoadPackFile(const QString& path, QString* why) {
    QByteArray pack;
    QByteArray plain;
    // The file is read and its check sum verified before any decoding of text.
    if (!readLibFile(path, &pack, why) || !decodePackBytes(pack, &plain, why))
        return {false, {}};
    return setDatasToImage(plain, why);
}

// Examples: ("a/lib.json", "") gives "a/lib.pack"; ("a/lib", "") gives "a/lib.pack"; ("x.json",
// "out") gives "out.pack"; an explicit "out.bin" is kept. The suffix is whatever QFileInfo finds
// after the last dot of the file name.
QString PinoutLibCtrl::getPackPath(const QString& json_path, const QString& pack_path) {
    if (pack_path.isEmpty()) {
        const QString suffix = QFileInfo(json_path).suffix();
        const QString base =
            suffix.isEmpty() ? json_path : json_path.left(json_path.size() - suffix.size() - 1);
        return base + QStringLiteral(".pack");
    }
    if (QFileInfo(pack_path).suffix().isEmpty())
        return pack_path + QStringLiteral(".pack");
    return pack_path;
}

// Steps in order: work out and report the output path, refuse to overwrite the source, read,
// optionally validate, pack and write. out_path is set even when a later step fails.
bool PinoutLibCtrl::encodeJsonFile(const QString& json_path, const QString& pack_path, bool check,
                                   QString* why, QString* out_path) {
    const QString out = getPackPath(json_path, pack_path);
    if (out_path)
        *out_path = out;
    // The source is read completely before anything is written, and never
    // overwritten: packing a file onto itself would destroy the library.
    if (QFileInfo(out).absoluteFilePath() == QFileInfo(json_path).absoluteFilePath() ||
        (QFileInfo::exists(out) &&
         QFileInfo(out).canonicalFilePath() == QFileInfo(json_path).canonicalFilePath()))
        return fail(why, QStringLiteral("the pack file would overwrite its source %1").arg(json_path));
    QByteArray plain;
    if (!readLibFile(json_path, &plain, why))
        return false;
    // With check false, the bytes are packed without any validation.
    if (check && !setDatasToImage(plain, why).first)
        return false;
    bool ok = false;
    const QByteArray packed = encodePackBytes(plain, &ok);
    if (!ok)
        return fail(why,
                    QStringLiteral("%1 is too large: its byte sum does not fit in 32 bits").arg(json_path));
    QString error;
    // A write error is passed on in why together with the output path.
    if (!safe_write::writeFile(out, packed, &error))
        return fail(why, QStringLiteral("%1 cannot be written: %2").arg(out, error));
    return true;
}
