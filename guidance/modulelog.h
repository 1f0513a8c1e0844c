#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The module's own log file: one new file per process under <data>/log/guidance/, one flushed
// line per message. The only object of the module that worker threads may share.
class ModuleLog
{
public:
    static ModuleLog &instance();

    void write(const QString &message);
    // Writes "<operation>, <text>".
    void write(const QString &operation, const QString &text);

    QString filePath() const { return m_file.fileName(); }

    static QString formatMessage(const QString &operation, const QString &text);
    static QString formatLine(const QDateTime &time, const QString &message);

private:
    ModuleLog();

    mutable QMutex m_mutex;
    QFile m_file;
};

inline void moduleLog(const QString &operation, const QString &text)
{
    ModuleLog::instance().write(operation, text);
}
