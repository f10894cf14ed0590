/*
 * Builds, from one chip packaging, a base device tree and a macro header that an overlay can be
 * checked against, and compiles overlays with them. The constructor walks the port pins once: it
 * collects a label node for each pin's GPIO use and for each function whose name is a label part,
 * gives each pinmux selector a distinct number, and adds a disabled node for each group label.
 * compile() writes the header and the base tree plus the overlay to a temporary directory and runs
 * cpp, then dtc. nodeProps() reads one node's properties back out of dtc's source output.
 */
#include "dtc_check.h"

#include "pinout/pinout_overlay.h"
#include "run_tool.h"
#include "test_util.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Turns a pin name such as "P0.1" into "p0_1": the first two characters in lower case, an
// underscore, then everything from index 3 on, so the character at index 2 is always dropped.
QString portPart(const QString& pin_name) {
    return pin_name.left(2).toLower() + QLatin1Char('_') + pin_name.mid(3).toLower();
}

} // namespace

// base holds the tree and head the header; both are built here and never changed, so one DtcCheck
// can compile any number of overlays.
DtcCheck::DtcCheck(const ChipPackaging& packaging) {
    QStringList pin_nodes;
    QSet<QString> seen;
    // Each call to define takes the next value, so selectors are numbered 1, 2, 3, … in the order
    // they are first defined and no two share a value.
    int sel_value = 1;
    const auto define = [&](const QString& name) {
        head += QStringLiteral("#define %1 %2\n").arg(name).arg(sel_value++);
    };
    // A label can come up more than once, for example the same function name on one pin twice;
    // seen keeps only its first node, since dtc does not accept one label defined twice.
    const auto pinLabel = [&](const QString& label) {
        if (!seen.contains(label)) {
            seen.insert(label);
            pin_nodes << QStringLiteral("\t\t\t%1: %1 { };\n").arg(label);
        }
    };
    QSet<QString> group_labels;
    for (const PinInfo& pin : packaging.pin_info) {
        // The pin's name is its first function; pins whose name is not a port pin name, such as
        // supply or unconnected pins, get no label and no selector.
        const QString pin_name = PinoutLibCtrl::getFunName(pin.fun.value(0));
        if (!PinoutOverlay::isPortPinName(pin_name))
            continue;
        // For "P0.1" this gives "LMQ4720_PIN_FUNC_P01"; the GPIO selector is then
        // "LMQ4720_PIN_FUNC_P01_GPIO".
        const QString selector =
            QStringLiteral("LMQ4720_PIN_FUNC_") + QString(pin_name).remove(QLatin1Char('.'));
        pinLabel(portPart(pin_name) + QStringLiteral("_gpio"));
        define(selector + QStringLiteral("_GPIO"));
        group_labels.insert(pin_name.left(2).toLower());
        QSet<QString> defined;
        for (const PinFun& f : pin.fun) {
            const QString name = PinoutLibCtrl::getFunName(f);
            if (!PinoutOverlay::isLabelPart(name))
                continue;
            pinLabel(portPart(pin_name) + QLatin1Char('_') + name.toLower());
            // Both the function name and its kscan long name get a selector; defined is cleared
            // for each pin, so a name that repeats on the same pin, or a long name equal to the
            // short one, is defined only once per pin.
            for (const QString& n : {name, PinoutOverlay::getKscanLongName(name)}) {
                if (!defined.contains(n)) {
                    defined.insert(n);
                    define(selector + QLatin1Char('_') + n);
                }
            }
        }
    }
    // Group node names come from the packaging's group list together with their kscan node names,
    // all in lower case; a "PWM" group also brings a "pwm0" node.
    for (const QString& g : PinoutLibCtrl::getGroupsImage(packaging)) {
        for (const QString& n : {g, PinoutOverlay::getKscanNodeName(g)})
            group_labels.insert(n.toLower());
        if (g == QLatin1String("PWM"))
            group_labels.insert(QStringLiteral("pwm0"));
    }
    // QSet has no set order, so the names are sorted to keep the base tree identical from run to
    // run.
    QStringList groups = group_labels.values();
    groups.sort();
    base = QStringLiteral("/dts-v1/;\n\n/ {\n\tsoc {\n\t\tpin-controller@40030000 {\n") +
           pin_nodes.join(QString()) + QStringLiteral("\t\t};\n");
    for (const QString& g : groups) {
        // Only names that isLabel accepts become nodes; each starts with status "disabled", so the
        // overlay has to enable what it uses.
        if (PinoutOverlay::isLabel(g))
            base += QStringLiteral("\t\t%1: %1 {\n\t\t\tstatus = \"disabled\";\n\t\t};\n").arg(g);
    }
    base += QStringLiteral("\t};\n};\n");
    // Flags are bare property names; a line holds one to three of them.
    head.prepend(QStringLiteral(
        "#define LMQ_FLAGS_1(a) a;\n"
        "#define LMQ_FLAGS_2(a, b) a; b;\n"
        "#define LMQ_FLAGS_3(a, b, c) a; b; c;\n"
        "#define LMQ_FLAGS_PICK(_1, _2, _3, n, ...) n\n"
        "#define LMQ_FLAGS(...) LMQ_FLAGS_PICK(__VA_ARGS__, LMQ_FLAGS_3, LMQ_FLAGS_2, LMQ_FLAGS_1, "
        "x)(__VA_ARGS__)\n"
        "#define DT_LMQ_PINS(port, pin, name, sel, ...) \\\n"
        "\tport##_##pin##_##name: port##_##pin##_##name { pinmux = <sel>; LMQ_FLAGS(__VA_ARGS__) }\n"));
}

// The temporary directory and its files are removed on return. ok is true only when both tools
// exit with code 0. If cpp fails, tree stays empty and error holds cpp's output; if dtc fails,
// error holds dtc's.
DtcResult DtcCheck::compile(const QString& overlay) const {
    DtcResult r;
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("board.dts"));
    const QString pre = dir.filePath(QStringLiteral("board.pre.dts"));
    writeFile(dir.filePath(QStringLiteral("lmq_pins.h")), head.toUtf8());
    writeFile(src, (QStringLiteral("#include \"lmq_pins.h\"\n") + base + overlay).toUtf8());
    QString out;
    // -P drops line markers so dtc never sees them, -undef leaves out the compiler's predefined
    // macros, and assembler-with-cpp makes cpp accept the '#' and '&' of device-tree source.
    if (!runTool(QStringLiteral("cpp"),
                 {QStringLiteral("-P"), QStringLiteral("-undef"), QStringLiteral("-x"),
                  QStringLiteral("assembler-with-cpp"), src, QStringLiteral("-o"), pre},
                 &out, &r.error))
        return r;
    if (!runTool(
            QStringLiteral("dtc"),
            {QStringLiteral("-I"), QStringLiteral("dts"), QStringLiteral("-O"), QStringLiteral("dts"), pre},
            &r.tree, &r.error))
        return r;
    r.ok = true;
    return r;
}

// The pattern matches the node's opening line with any labels in front and an optional unit
// address, for example "\t\tuart0: uart0@4000 {", and captures its indent. A line such as
// "\t\t\tstatus = \"okay\";" gives key status with value "\"okay\"", and a bare "wakeup-source;"
// gives that key with an empty value. Only the first matching node is read.
QMap<QString, QString> DtcCheck::nodeProps(const QString& tree, const QString& name) {
    QMap<QString, QString> props;
    const QStringList lines = tree.split(QLatin1Char('\n'));
    const QRegularExpression open(QStringLiteral("^(\\t*)(?:[\\w]+: )*") + QRegularExpression::escape(name) +
                                  QStringLiteral("(@[0-9a-fA-F]+)? \\{$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = open.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        const QString inner = m.captured(1) + QLatin1Char('\t');
        // The body is every line indented at least one tab more than the opening line; the node's
        // closing brace is back at the outer indent, so the loop stops there. Nested child nodes
        // are deeper and are skipped below.
        for (int j = i + 1; j < lines.size() && lines.at(j).startsWith(inner); ++j) {
            const QString line = lines.at(j).mid(inner.size());
            if (line.startsWith(QLatin1Char('\t')) || line.startsWith(QLatin1Char('}')) ||
                line.endsWith(QLatin1Char('{')))
                continue;
            const int eq = line.indexOf(QStringLiteral(" = "));
            QString key = eq < 0 ? line : line.left(eq);
            key.remove(QLatin1Char(';'));
            props.insert(key, eq < 0 ? QString() : line.mid(eq + 3).chopped(1));
        }
        return props;
    }
    return props;
}
