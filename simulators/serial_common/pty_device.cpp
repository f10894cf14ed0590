#include "serial_common/pty_device.h"

PtyDevice::PtyDevice() = default;
PtyDevice::~PtyDevice() = default;
bool PtyDevice::open(const QString&) {
    return false;
}
bool PtyDevice::isOpen() const {
    return false;
}
void PtyDevice::close() {}
QString PtyDevice::slavePath() const {
    return {};
}
QString PtyDevice::publishedPath() const {
    return {};
}
QString PtyDevice::portName() const {
    return {};
}
bool PtyDevice::write(const QByteArray&) {
    return false;
}
bool PtyDevice::writeSplit(const QByteArray&, int, int) {
    return false;
}
bool PtyDevice::writeParts(const QList<QByteArray>&, int) {
    return false;
}
QByteArray PtyDevice::injectGarbage(int, quint32) {
    return {};
}
QByteArray PtyDevice::read(int, int) {
    return {};
}
QByteArray PtyDevice::readSome(int) {
    return {};
}
QByteArray PtyDevice::readAvailable() {
    return {};
}
void PtyDevice::startResponder(Responder) {}
void PtyDevice::stopResponder() {}
