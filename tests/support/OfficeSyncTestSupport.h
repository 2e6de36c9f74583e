// An Office folder for the contact agent, private to one test: a
// configuration folder whose "OfficeSync Prefs" names the Office folder, and
// in it a link to the stand-in library and a copy of the data fixture. The
// agent and its library log every query to a file of the folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

class OfficeSyncFolder {
public:
    static QString agent() { return QStringLiteral(TRV_BINARY_DIR "/bin/ContactAgent"); }
    static QString library() { return QStringLiteral(TRV_BINARY_DIR "/lib/libOfficeSync.so"); }
    // The stand-in built without _OfficeSync_IsConnected.
    static QString libraryWithoutIsConnected()
    {
        return QStringLiteral(TRV_BINARY_DIR "/lib/officesync-without-isconnected/libOfficeSync.so");
    }
    static QString dataFixture() { return QStringLiteral(TRV_FIXTURES_DIR "/officesync/OfficeSync Data"); }

    bool isValid() const { return _dir.isValid(); }
    QString config() const { return _dir.filePath("config"); }
    QString office() const { return _dir.filePath("Office"); }
    QString logPath() const { return _dir.filePath("queries.log"); }
    QString path(const QString& name) const { return _dir.filePath(name); }

    // The prefs file's contents, the configuration folder made.
    void writePrefs(const QByteArray& contents) const
    {
        QDir().mkpath(config());
        QFile file(config() + "/OfficeSync Prefs");
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }
    // The whole folder: prefs, the library link (none when empty) and the data.
    void make(const QString& libraryPath = library(), const QString& data = dataFixture()) const
    {
        writePrefs(office().toUtf8() + "\n");
        QDir().mkpath(office());
        if (!libraryPath.isEmpty())
            QFile::link(libraryPath, office() + "/libOfficeSync.so");
        if (!data.isEmpty())
            QFile::copy(data, office() + "/OfficeSync Data");
    }
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What the agent runs with: this folder's configuration and log.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("TRV_OFFICESYNC_LOG", logPath());
        return env;
    }
    // The same, for a child of this process that inherits its environment.
    void exportEnvironment() const
    {
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        qputenv("TRV_OFFICESYNC_LOG", logPath().toUtf8());
    }

private:
    QTemporaryDir _dir;
};
