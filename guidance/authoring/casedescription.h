#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The case description file ("guidance_record.other"): one compact UTF-8 JSON object whose keys
// keep the order below, because the players of other installations read it as text in that order
// too. Preview, the cover page and publishing a local case read it back.
struct CaseDescription
{
    int guidanceType = 1; // 1 a recorded board lesson, 2 an imported video
    QString folderGuid;   // "" when no folder was chosen
    QString name;
    QString teacherName;
    QString coverImg; // "0".."3" or the file URL of the custom cover
    QString remark;
    QString gradeName;
    QString subjectName;
    QStringList appendix; // local paths of the study materials
    int durationMs = 0;
    QSize screen; // the primary screen's size

    // The object's text, keys in order.
    QByteArray toJson() const;
    // Writes the file whole or not at all: a crash mid-write keeps the earlier description.
    bool write(const QString &path, QString *errorMessage) const;
};
