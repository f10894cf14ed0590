#pragma once
// The virtual HID device folder: how a simulated USB HID device in one
// process reaches the tool (or the standalone downloader) in another.
//
// A publisher (simulators/hid_common/hid_bridge_publisher.h) listens on one
// SOCK_SEQPACKET Unix socket per device in a folder owned by the user, by
// default "/tmp/lmq472x-hid-<uid>". The tool lists every live socket there
// after the hidapi devices; the path of such a device is the socket path
// followed by "#" and the device's presence generation, which changes each
// time the device drops off the bus and comes back, as a hidraw number does.
//
// Only the same user's processes meet: the folder must be a real directory
// of this user that group and others cannot write, each socket must belong
// to this user, and both ends check the other's user id (SO_PEERCRED).
// Sockets whose owner died are skipped by the listing and replaced by the
// next publisher of that name.
//
// Messages (one per datagram, first byte the type):
//   tool -> device: 'I' identity query; 'O' gen(4) open; 'W' report write
//   device -> tool: 'I' identity; 'O' ok(1); 'w' result(4); 'R' input report
// An open connection is the session: input reports are pushed on it as the
// device makes them, and closing it closes the device.
#include "serial_port/hid_backend.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace HidBridge {

constexpr char MSG_INFO = 'I';
constexpr char MSG_OPEN = 'O';
constexpr char MSG_WRITE = 'W';
constexpr char MSG_WRITTEN = 'w';
constexpr char MSG_REPORT = 'R';
// Longest datagram: type byte plus the longest report the link reads.
constexpr int MAX_MESSAGE = 1 + 1024;

// "/tmp/lmq472x-hid-<uid>".
QString defaultDir();
// The folder the tool lists; empty restores the default. Any thread.
void setDir(const QString& dir);
QString dir();

// True when dir is a directory (not a symlink) of this user that group and
// others cannot write; otherwise false with the reason.
bool checkDir(const QString& dir, QString* error = nullptr);
// Creates the folder with mode 0700 when missing, then checks it.
bool prepareDir(const QString& dir, QString* error = nullptr);
// A publish name is one folder entry that fits a socket address.
bool validName(const QString& dir, const QString& name);

// Identity of a published device.
struct DeviceState {
    HidDeviceInfo info; // path unused
    bool present = false;
    quint32 generation = 0;
    int report_length = 64;
};
QByteArray encodeInfo(const DeviceState& state);
bool decodeInfo(const QByteArray& message, DeviceState* state);

// Socket helpers shared by both ends (POSIX file descriptors).
// The user id of the peer of a connected Unix socket, -1 when unknown.
long peerUid(int fd);
bool sendMessage(int fd, char type, const QByteArray& payload = {});
// One datagram, waiting up to timeout_ms: its bytes (type first), an empty
// array on time-out; false on EOF or error.
bool receiveMessage(int fd, int timeout_ms, QByteArray* message);
// Connects to the socket at path without blocking; -1 on failure.
int connectSocket(const QString& path);

} // namespace HidBridge

// A backend over the published devices of one folder (the folder of
// HidBridge::dir() at each call when dir is empty).
std::shared_ptr<HidBackend> hidBridgeBackend(const QString& dir = QString());
// The backend the links use by default: hidapi devices first, then the
// published ones.
std::shared_ptr<HidBackend> systemHidBackend();
