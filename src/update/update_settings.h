#pragma once
#include <QByteArray>
#include <QString>

// Installation settings of the self-update. They are not user choices and
// do not live in the settings store: each has a built-in default that a
// key=value file beside the delivered resources may override.
struct UpdateSettings {
    // Scheme, host and port of the update server.
    QString server = QStringLiteral("https://update.lumiqor.com:8383");
    // The publisher's Ed25519 public key, base64 of its 32 raw bytes.
    QString public_key = QStringLiteral("aNmOLFeJp60F9/GGRDJWPHIpsngv2B+rTzEzgTAYzAE=");
    // PEM file with certificates to trust beside the system's, for servers
    // with a private CA; relative paths are taken from the resource root.
    QString ca_file;
    // Largest download accepted.
    qint64 max_download = qint64(512) << 20;

    // The address of the version query on the configured server.
    QString versionQueryUrl() const;
    // The 32 key bytes; empty when the setting is not a valid key.
    QByteArray publicKeyBytes() const;

    // File name of the override file in the resource root.
    static QString fileName();
    // Defaults overridden by the file's lines (KEY=value; "#" starts a
    // comment). Unknown keys and unreadable values are ignored.
    static UpdateSettings load();
    static UpdateSettings parse(const QByteArray& text, const QString& base_dir);
};
