/*
 * Runs the board's command exchanges over the serial port: each command is sent up to CMD_TRIES
 * times, and the reply is read by its head and length and checked by the protocol object's
 * function. begin() has to run before takeScans(): it drops any old stream, stops the board,
 * starts it, and records whether any reply frame was seen.
 */
#include "rf_signal_collection/rssi_collector.h"

#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "serial_port/serial_port_ctrl.h"

RssiCollector::RssiCollector(SerialPortCtrl& s, const RfSignalCollectionContrl& p) : serial(s), protocol(p) {}

bool RssiCollector::sendStopCmd() {
    using C = RfSignalCollectionContrl;
    return sendCmdForReport(C::getStopCmd(), C::getStopCmdReportHead(), C::getStopCmdReportLen(),
                            &C::checkStopReport, STOP_REPLY_WAIT);
}

bool RssiCollector::sendStartCmd() {
    using C = RfSignalCollectionContrl;
    return sendCmdForReport(protocol.getStartCmd(), C::getStartCmdReportHead(), C::getStartCmdReportLen(),
                            &C::checkStartReport, START_REPLY_WAIT);
}

bool RssiCollector::begin() {
    heard_frames = false;
    // When something could be read, the board may still be streaming, so it is stopped first;
    // whether that stop succeeds does not matter, since only the start result is returned.
    if (serial.readAll().ok)
        sendStopCmd();
    return sendStartCmd();
}

bool RssiCollector::sendCmdForReport(const QByteArray& cmd, const QByteArray& head, int len,
                                     bool (*check)(const QByteArray&), double wait_s) {
    for (int i = 0; i < CMD_TRIES; ++i) {
        // Clearing before each send keeps a report buffered earlier from being taken as the reply
        // to this command.
        serial.clearRxBuffer();
        if (!serial.send(cmd))
            continue;
        const SerialReadResult rpt = serial.readAt(head, len, wait_s);
        // This is set by any frame that was read, even one the check rejects, so heardFrames() can
        // tell a silent port from a board that answered badly.
        heard_frames = heard_frames || rpt.ok;
        if (rpt.ok && check(rpt.data))
            return true;
    }
    return false;
}

QList<QVector<int>> RssiCollector::takeScans(double first_wait_s) {
    const QByteArray head = protocol.getColloctionHeadVal();
    const int len = protocol.getCollectionPackLen();
    QList<QVector<int>> scans;
    // Only the first report is waited for.
    SerialReadResult rpt = serial.readAt(head, len, first_wait_s);
    for (int taken = 0; rpt.ok && taken < MAX_REPORTS_PER_TAKE; ++taken) {
        const RfCollectionValues vals = protocol.checkAndGetCollectionVal(rpt.data);
        if (vals.ok)
            scans << vals.values;
        // A zero wait takes only reports that are already buffered. A rejected report does not end
        // the loop; a failed read does.
        rpt = serial.readAt(head, len, 0);
    }
    return scans;
}
