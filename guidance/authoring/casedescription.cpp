/*
 * Serialises a case description to one compact JSON object with members in a fixed order and
 * writes it through QSaveFile. toJson joins each key and value by hand, each encoded on its own,
 * and write() puts that text in place of the earlier file only at commit().
 */
#include "casedescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// QJsonObject sorts its keys, so the object is put together member by member; each value is
// still encoded by QJsonDocument (inside a one-element array whose brackets are cut off).
QByteArray encoded(const QJsonValue &value)
{
    // For the string "abc" the array text is ["abc"]; cutting its first and last byte leaves "abc"
    // with quotes and any escaping.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray CaseDescription::toJson() const
{
    // The order of this list is the order in the file; a default QSize writes -1 for both screen
    // sizes.
    const QVector<QPair<QString, QJsonValue>> members = {
        {QStringLiteral("guidance_type"), guidanceType},
        {QStringLiteral("folderguid"), folderGuid},
        {QStringLiteral("guidance_name"), name},
        {QStringLiteral("teacher_name"), teacherName},
        {QStringLiteral("cover_img"), coverImg},
        {QStringLiteral("remark"), remark},
        {QStringLiteral("grade_name"), gradeName},
        {QStringLiteral("subject_name"), subjectName},
        {QStringLiteral("appendix"), QJsonArray::fromStringList(appendix)},
        {QStringLiteral("duration"), durationMs},
        {QStringLiteral("screen_width"), screen.width()},
        {QStringLiteral("screen_height"), screen.height()},
    };
    QByteArray text("{");
    for (const auto &member : members) {
        // A comma goes before every member but the first, recognised by the text still being only
        // "{".
        if (text.size() > 1)
            text += ',';
        text += encoded(member.first) + ':' + encoded(member.second);
    }
    return text + '}';
}

bool CaseDescription::write(const QString &path, QString *errorMessage) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (errorMessage)
            *errorMessage = file.errorString();
        return false;
    }
    const QByteArray text = toJson();
    if (file.write(text) != text.size()) {
        if (errorMessage)
            *errorMessage = file.errorString();
        // cancelWriting drops the temporary file, so the earlier description stays in place.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorMessage)
            *errorMessage = file.errorString();
        return false;
    }
    return true;
}
