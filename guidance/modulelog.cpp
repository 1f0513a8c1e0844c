/*
 * Writes the module's log. A lazily built singleton opens one file per process, named after the
 * configured log name with a fresh UUID inserted before the suffix. Every write formats a
 * timestamped line, appends it and flushes it under a mutex.
 */
#include "modulelog.h"

#include "guidanceconstants.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUuid>

ModuleLog &ModuleLog::instance()
{
    // A function-local static is built on first use, and C++11 makes that construction
    // thread-safe.
    static ModuleLog log;
    return log;
}

ModuleLog::ModuleLog()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                           + QLatin1Char('/') + GuidanceConst::kLogFolder + QLatin1Char('/')
                           + GuidanceConst::kGuidanceLogFolder;
    QDir().mkpath(folder);
    const QFileInfo base(GuidanceConst::kLogFileName);
    // For example, a configured name x.log becomes x{uuid}.log, so runs never overwrite each
    // other's files.
    const QString name =
        base.completeBaseName() + QUuid::createUuid().toString() + QLatin1Char('.') + base.suffix();
    m_file.setFileName(folder + QLatin1Char('/') + name);
    // A log that cannot be opened is not reported: writes then go nowhere.
    m_file.open(QIODevice::WriteOnly | QIODevice::Text);
}

QString ModuleLog::formatMessage(const QString &operation, const QString &text)
{
    return GuidanceConst::kLogMessageFormat.arg(operation, text);
}

QString ModuleLog::formatLine(const QDateTime &time, const QString &message)
{
    return GuidanceConst::kLogLineFormat.arg(time.toString(GuidanceConst::kLogTimeFormat), message);
}

void ModuleLog::write(const QString &message)
{
    QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen())
        return;
    // Each line is flushed at once, so lines written before a crash are already on disk.
    m_file.write(formatLine(QDateTime::currentDateTime(), message).toUtf8());
    m_file.write("\n");
    m_file.flush();
}

void ModuleLog::write(const QString &operation, const QString &text)
{
    write(formatMessage(operation, text));
}
