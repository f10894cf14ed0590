#pragma once
#include <QByteArray>
#include <QString>

// Installation settings of the self-update. They are not user choices and
// do not live in the settings store: each has a built-in default that a
// key=value file beside the delivered resources may override.
struct UpdateSettings {
    // Scheme, host and port of the update server.
    QString server = QStringLiteral("https://update.lumiqor.com:8383");
    // The publisher's Ed25519 public key, base64 of its 32 raw bytes. The
    // built-in one is set when the release is built (empty otherwise: such a
    // build neither checks for nor accepts updates unless the override file
    // names a key).
    QString public_key = builtinPublicKey();
    // PEM file with certificates to trust beside the system's, for servers
    // with a private CA; relative paths are taken from the resource root.
    QString ca_file;
    // Largest download accepted.
    qint64 max_download = qint64(512) << 20;

    // The address of the version query on the configured server.
    QString versionQueryUrl() const;
    // The 32 key bytes; empty when the setting is not a valid key.
    QByteArray publicKeyBytes() const;
    // Whether updates can be accepted at all: a valid key is set.
    bool hasKey() const { return !publicKeyBytes().isEmpty(); }
    // The key this build carries; empty in a build without one.
    static QString builtinPublicKey();

    // File name of the override file in the resource root.
    static QString fileName();
    // Defaults overridden by the file's lines (KEY=value; "#" starts a
    // comment). Unknown keys and unreadable values are ignored.
    static UpdateSettings load();
    static UpdateSettings parse(const QByteArray& text, const QString& base_dir);
};
