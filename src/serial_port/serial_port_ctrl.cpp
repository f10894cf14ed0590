#include "serial_port/serial_port_ctrl.h"

#include <QThread>

class SerialPortWorker {};

SerialPortList SerialPortFind::findPortList() {
    return {};
}
bool SerialPortFind::checkPortExist(const QString&) {
    return false;
}
void SerialPortFind::setVirtualPortDir(const QString&) {}
QString SerialPortFind::virtualPortDir() {
    return defaultVirtualPortDir;
}

SerialPortCtrl::SerialPortCtrl() {
    calcTime();
}
SerialPortCtrl::~SerialPortCtrl() = default;
void SerialPortCtrl::setPortNum(const QString&) {}
bool SerialPortCtrl::setPortRate(int) {
    return false;
}
bool SerialPortCtrl::setPortRate(const QString&) {
    return false;
}
bool SerialPortCtrl::setParity(int) {
    return false;
}
bool SerialPortCtrl::setDataBits(int) {
    return false;
}
bool SerialPortCtrl::setStopBits(int) {
    return false;
}
void SerialPortCtrl::calcTime() {}
QString SerialPortCtrl::getPortNum() const {
    return {};
}
int SerialPortCtrl::getPortRate() const {
    return 0;
}
int SerialPortCtrl::getParityIndex() const {
    return 0;
}
int SerialPortCtrl::getDataBitsIndex() const {
    return 0;
}
int SerialPortCtrl::getDataBits() const {
    return 0;
}
int SerialPortCtrl::getStopBitsIndex() const {
    return 0;
}
double SerialPortCtrl::getBitTime() const {
    return 0;
}
double SerialPortCtrl::getCharTime() const {
    return 0;
}
int SerialPortCtrl::getPortRateNum() const {
    return 19;
}
QString SerialPortCtrl::getIndexRateStr(int) const {
    return {};
}
int SerialPortCtrl::getIndxRateValue(int) const {
    return 0;
}
int SerialPortCtrl::findRateStrIndex(const QString&) const {
    return 19;
}
bool SerialPortCtrl::open() {
    return false;
}
bool SerialPortCtrl::close() {
    return false;
}
bool SerialPortCtrl::isOpen() const {
    return false;
}
bool SerialPortCtrl::send(const QByteArray&) {
    return false;
}
void SerialPortCtrl::setSerialDisconnectCallBack(std::function<void()>) {}
SerialReadResult SerialPortCtrl::read(int, double) {
    return {};
}
SerialReadResult SerialPortCtrl::readAt(const QByteArray&, int, double) {
    return {};
}
SerialReadResult SerialPortCtrl::readAll() {
    return {};
}
void SerialPortCtrl::clearRxBuffer() {}
void SerialPortCtrl::clearRxBufferTo(const QByteArray&) {}
void SerialPortCtrl::clearRxTailTo(const QByteArray&) {}
