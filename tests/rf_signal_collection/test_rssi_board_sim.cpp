// The simulated RSSI viewer board as the tool's serial link sees it.
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rssi_bar_data.h"
#include "rssi_board/rssi_board_sim.h"
#include "serial_port/serial_port_ctrl.h"

#include <QTemporaryDir>
#include <QtTest>

class TestRssiBoardSim : public QObject {
    Q_OBJECT
private:
    QTemporaryDir port_dir;
    std::unique_ptr<RssiBoardSim> board;
    std::unique_ptr<SerialPortCtrl> link;

    // Clears the receive buffer before sending, so stream bytes or an earlier reply already
    // waiting cannot be read as this command's answer. Returns an empty array when the send fails;
    // otherwise it returns whatever data readAt found after head.
    QByteArray exchange(const QByteArray& cmd, const QByteArray& head) {
        link->clearRxBuffer();
        if (!link->send(cmd))
            return {};
        return link->readAt(head, 5, 1.0).data;
    }

private Q_SLOTS:
    // The virtual port folder is set before the board starts and before the link opens. The link
    // then opens the port by the name the board reports, not by a fixed path.
    void init() {
        SerialPortFind::setVirtualPortDir(port_dir.path());
        board = std::make_unique<RssiBoardSim>(5);
        QVERIFY(board->start(QStringLiteral("sim")));
        link = std::make_unique<SerialPortCtrl>();
        link->setPortNum(board->portName());
        QVERIFY(link->open());
    }
    // The link is released before the board, so each test function starts with a fresh simulated
    // board and a new connection to it.
    void cleanup() {
        link.reset();
        board.reset();
    }

    // Channels 10 to 20 inclusive give 11 values, so every collection frame must decode to 11
    // readings. The board must also report back the start, end and time it parsed. Three frames
    // are read to show the stream keeps going after the start reply, and stop must leave the board
    // idle.
    void streamsRequestedRange() {
        RfSignalCollectionContrl proto;
        proto.setStartChannel(10);
        proto.setEndChannel(20);
        QVERIFY(proto.setOnceChannelTime(5));
        QVERIFY(RfSignalCollectionContrl::checkStartReport(
            exchange(proto.getStartCmd(), RfSignalCollectionContrl::getStartCmdReportHead())));
        QCOMPARE(board->lastStartParams(), (QVector<int>{10, 20, 5}));
        for (int i = 0; i < 3; ++i) {
            const SerialReadResult rpt =
                link->readAt(proto.getColloctionHeadVal(), proto.getCollectionPackLen(), 2.0);
            QVERIFY(rpt.ok);
            const RfCollectionValues vals = proto.checkAndGetCollectionVal(rpt.data);
            QVERIFY(vals.ok);
            QCOMPARE(vals.values.size(), 11);
            // Without faults, each reading lies strictly between 0 and -128; those edge values are
            // what oddValuesInValidFrames looks for.
            for (int v : vals.values)
                QVERIFY(v < 0 && v > -128);
        }
        QVERIFY(RfSignalCollectionContrl::checkStopReport(exchange(
            RfSignalCollectionContrl::getStopCmd(), RfSignalCollectionContrl::getStopCmdReportHead())));
        QVERIFY(!board->isCollecting());
    }

    // A start above end and an explicit Refuse setting must both give the same refusal reply, and
    // neither may start collecting.
    void refusesBadRangeAndWhenTold() {
        // Start above end: a well-formed start command for no range.
        const QByteArray bad = RfSignalCollectionContrl::buildCmdPack(QByteArray::fromHex("0002140a00"));
        QCOMPARE(exchange(bad, RfSignalCollectionContrl::getStartCmdReportHead()),
                 QByteArray::fromHex("5a0001aa05"));
        QVERIFY(!board->isCollecting());
        board->setStartAnswer(RssiBoardSim::Answer::Refuse);
        RfSignalCollectionContrl proto;
        QCOMPARE(exchange(proto.getStartCmd(), RfSignalCollectionContrl::getStartCmdReportHead()),
                 QByteArray::fromHex("5a0001aa05"));
        // A command with a broken checksum is not answered at all.
        board->setStartAnswer(RssiBoardSim::Answer::Accept);
        QByteArray broken = proto.getStartCmd();
        // Changing one byte makes the frame fail its checksum. Passing means no reply arrives
        // within the short wait. startCommands stays at 2 after three sends, so the broken frame
        // is not counted.
        broken[6] = char(broken[6] + 1);
        link->clearRxBuffer();
        QVERIFY(link->send(broken));
        QVERIFY(!link->readAt(RfSignalCollectionContrl::getStartCmdReportHead(), 5, 0.3).ok);
        QCOMPARE(board->startCommands(), 2);
    }

    // With the faults set, both frames that pass checkAndGetCollectionVal and frames that fail
    // must appear among 20 reads. Channels 0 to 39 give 40 values per frame, and 44 is the length
    // asked of readAt here.
    void faultyFramesAreRejectedByTheHost() {
        RssiBoardSim::Faults heavy{300, 300, 300};
        board->setFaults(heavy);
        board->startStreaming(0, 39);
        RfSignalCollectionContrl proto;
        int good = 0, bad = 0;
        while (good + bad < 20) {
            const SerialReadResult rpt = link->readAt(proto.getColloctionHeadVal(), 44, 2.0);
            QVERIFY(rpt.ok);
            (proto.checkAndGetCollectionVal(rpt.data).ok ? good : bad)++;
        }
        QVERIFY(good > 0);
        QVERIFY(bad > 0);
    }

    // The values the chart must ignore or floor reach the host in valid
    // frames: 0, positive readings and -128.
    void oddValuesInValidFrames() {
        // Only the odd-value fault is set, so frames stay valid while their values vary. The loop
        // ends once a value of 0 or above and a -128 have both been seen, or after 60 frames.
        RssiBoardSim::Faults odd;
        odd.odd_value_per_mille = 1000;
        board->setFaults(odd);
        board->startStreaming(0, 39);
        RfSignalCollectionContrl proto;
        bool zero_or_above = false, floor = false;
        for (int i = 0; i < 60 && !(zero_or_above && floor); ++i) {
            const SerialReadResult rpt = link->readAt(proto.getColloctionHeadVal(), 44, 2.0);
            QVERIFY(rpt.ok);
            const RfCollectionValues vals = proto.checkAndGetCollectionVal(rpt.data);
            QVERIFY(vals.ok);
            for (int v : vals.values) {
                zero_or_above |= v >= 0;
                floor |= v == -128;
                // A reading of 0 or above must be refused by RssiBarData for the -110 to -20 range
                // used here.
                if (v >= 0)
                    QVERIFY(!RssiBarData::checkAndGetRssiData(v, -110, -20));
            }
        }
        QVERIFY(zero_or_above);
        QVERIFY(floor);
    }
};

QTEST_GUILESS_MAIN(TestRssiBoardSim)
#include "test_rssi_board_sim.moc"
