/*
 * Keeps pen settings (size index, color index, tool) in one JSON file per user under the
 * application's data location. The file holds an object keyed by module number in decimal. get and
 * set each read the whole file again, so nothing is cached, and set rewrites it whole through
 * QSaveFile.
 */
#include "paintconfigure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPaint, "utilities.paint")

namespace {

// A missing, unreadable or malformed file reads as an empty object, so set on a damaged file
// starts over with only this module.
QJsonObject readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

PaintConfigure::PaintConfigure(qint32 userId)
    : m_userId(userId)
{}

QString PaintConfigure::filePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation)
           + QStringLiteral("/paint/%1.json").arg(m_userId);
}

bool PaintConfigure::get(int module, PaintSetting &out) const
{
    // Module 6 is looked up under key "6". A missing key, or a value that is not an object, gives
    // an empty entry.
    const QJsonObject entry = readAll(filePath()).value(QString::number(module)).toObject();
    if (entry.isEmpty())
        return false;
    // Fields missing from a stored entry read as 0.
    out.sizeIndex = entry.value(QStringLiteral("size")).toInt();
    out.colorIndex = entry.value(QStringLiteral("color")).toInt();
    out.tool = entry.value(QStringLiteral("tool")).toInt();
    return true;
}

bool PaintConfigure::set(int module, const PaintSetting &setting)
{
    const QString path = filePath();
    QJsonObject all = readAll(path);
    all.insert(QString::number(module),
               QJsonObject{{QStringLiteral("size"), setting.sizeIndex},
                           {QStringLiteral("color"), setting.colorIndex},
                           {QStringLiteral("tool"), setting.tool}});
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0
        || !file.commit()) {
        qCWarning(lcPaint) << "cannot keep the pen settings in" << path << file.errorString();
        return false;
    }
    return true;
}
