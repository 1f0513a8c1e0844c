#pragma once

#include <QString>
#include <QUuid>

// What the save and video-mark windows fill in about the case being made.
struct GuidanceCaseDetail
{
    QUuid folderGuid;
    QString name;
    QString remark;
    QString coverValue;
    QString gradeCode;
    // A subject code for a chapter-tree folder, "USER" for the teacher's own folder, or "ALL".
    QString folderKind;
};

// The one record of the case being made: its working folder, the signed-in user, the lesson's
// length and which window owns the case. GUI thread only.
class GuidanceContext
{
public:
    enum ActiveView {
        NoView = 0,
        RecordingViewActive = 1,
        VideoMarkViewActive = 2,
        SaveViewActive = 3
    };

    static GuidanceContext &instance();

    // Makes a fresh <data>/guidancetmp/{uuid}/ folder with an empty "thumbnail" folder inside and
    // stores it in tempDir (also when a folder could not be made; writers report that later).
    void createGuidanceTempDir();

    QString tempDir;
    int userId = -1;
    int duration = 0; // ms
    QUuid guidanceId;
    int activeView = NoView;
    GuidanceCaseDetail detail;

private:
    GuidanceContext() = default;
    GuidanceContext(const GuidanceContext &) = delete;
    GuidanceContext &operator=(const GuidanceContext &) = delete;
};
