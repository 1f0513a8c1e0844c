/*
 * Loads and saves one usage file as a JSON object whose keys the segments, message and passcard
 * chains each read from and write to.
 */
#include "usagerecord.h"

#include "modulelog.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

void UsageRecord::load(const QString &path)
{
    m_path = path;
    // Cleared first so that a file that fails to open or parse leaves no keys from a previously
    // loaded record.
    m_root = QJsonObject();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        m_root = QJsonDocument::fromJson(file.readAll()).object();
    m_segments.read(m_root);
    m_message.read(m_root);
    m_passcard.read(m_root);
}

bool UsageRecord::save(QString *errorMessage)
{
    // The chains write into the root that was loaded, so keys they do not own survive a save.
    m_segments.write(m_root);
    m_message.write(m_root);
    m_passcard.write(m_root);

    QSaveFile file(m_path);
    QString error;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
    } else {
        const QByteArray text = QJsonDocument(m_root).toJson(QJsonDocument::Indented);
        if (file.write(text) != text.size())
            error = file.errorString();
        if (error.isEmpty() && !file.commit())
            error = file.errorString();
        // Cancelling discards the temporary file and leaves the existing file untouched.
        if (!error.isEmpty())
            file.cancelWriting();
    }
    if (error.isEmpty())
        return true;
    moduleLog(QStringLiteral("UsageRecord::save"),
              QStringLiteral("cannot write %1: %2").arg(m_path, error));
    if (errorMessage)
        *errorMessage = error;
    return false;
}

int UsageRecord::playSeconds() const
{
    // Rounded up, so 61200 ms gives 62.
    return int(std::ceil(m_segments.durationMs() / 1000.0));
}

int UsageRecord::coveredSeconds()
{
    return int(std::ceil(double(m_segments.coveredMs()) / 1000.0));
}
