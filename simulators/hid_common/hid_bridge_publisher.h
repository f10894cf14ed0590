#pragma once
#include "hid_common/sim_hid_device.h"

#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Publishes one simulated HID device in the virtual HID device folder
// (src/serial_port/hid_bridge.h), so that the tool or the downloader in
// another process of the same user lists and opens it as a USB HID device.
//
// One thread serves the socket: identity queries, opens and writes (the
// device's onOutputReport runs on it); each open session has a second thread
// that pushes the device's input reports as they become visible. The device
// dropping off the bus (simulateReset) ends the session, which the host sees
// as a lost device; it is listed again, under its next generation, once back.
class HidBridgePublisher {
public:
    explicit HidBridgePublisher(std::shared_ptr<SimHidDevice> device);
    ~HidBridgePublisher();
    HidBridgePublisher(const HidBridgePublisher&) = delete;
    HidBridgePublisher& operator=(const HidBridgePublisher&) = delete;

    // Listens as <dir>/<name> (dir empty: HidBridge::dir(), created 0700 when
    // missing). Refuses a folder of another user or one that others can write,
    // and a name a live publisher holds; replaces the socket of a dead one.
    bool publish(const QString& name, const QString& dir = QString(), QString* error = nullptr);
    // Ends every session and removes the socket.
    void stop();
    QString socketPath() const { return socket_path; }
    int openCount() const { return opens; }

    // Told of each host open ("open") and close ("close"), on the serving thread.
    void setEventHandler(std::function<void(const QString&)> handler);

private:
    struct Connection {
        int fd = -1;
        quint64 session = 0;
        std::thread pump;
    };
    void serve();
    void accept();
    bool handle(Connection& c, const QByteArray& message);
    void openSession(Connection& c, const QByteArray& message);
    void endConnection(Connection& c);
    void pump(int fd, quint64 session);
    void event(const QString& what);

    std::shared_ptr<SimHidDevice> device;
    QString socket_path;
    int listen_fd = -1;
    int wake_fd = -1;
    std::thread server;
    std::atomic<bool> stopping{false};
    std::atomic<int> opens{0};
    std::list<Connection> connections; // serving thread only
    std::mutex handler_mutex;
    std::function<void(const QString&)> handler;
};
