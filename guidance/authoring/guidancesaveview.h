#pragma once

#include "fileuploadmanager.h"
#include "floatviewbase.h"
#include "teachingcaserecords.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QVector>

class Compresser;
class Copier;
class FolderChooseHelper;
class GuidanceData;

// The last step of authoring: the teacher names a finished case, files it, picks a cover and a
// remark, and saves it to the local case store, or packs, uploads and creates it in the school's
// cloud, optionally publishing it to classes. It also publishes a case that is already in the
// cloud, or only in the local store.
//
// A cloud save runs pack -> upload -> create -> (publish); each stage starts only from the
// success of the one before, and any failure ends the run with one message while the form stays.
// Nothing of a failed run reaches the case lists.
class GuidanceSaveView : public FloatViewBase
{
    Q_OBJECT
public:
    explicit GuidanceSaveView(QObject *parent = nullptr);
    ~GuidanceSaveView() override;

    // 1 a recorded lesson, 2 an imported video.
    void setGuidanceType(int type);
    void setVideoPath(const QString &path);
    int guidanceType() const { return caseType; }

    void show() override;
    // Opens straight into the publish panel for a case already in the cloud.
    void showPublish(const QString &caseName, const QUuid &caseGuid);
    // Opens straight into the publish panel for a case of the local store; publishing packs it
    // from its folder there.
    void publishOnLocal(const QString &caseName,
                        const QUuid &caseGuid,
                        const QString &gradeCode,
                        const QString &folderKind,
                        const QUuid &caseFolderGuid);
    // The teacher's classes, for the publish panel.
    void reloadClasses();

    // Whether a save or publish is running (its progress bar is up).
    bool isBusy() const { return m_busy; }

    Q_INVOKABLE void save2Cloud(bool publish,
                                QString folderGuidStr,
                                int gradeIndex,
                                QString gradeName,
                                int subjectIndex,
                                QString subjectName,
                                QString teacherName,
                                QString name,
                                QString remark,
                                QVariant classes,
                                int type);
    Q_INVOKABLE void save2Local(QString folderGuidStr,
                                int gradeIndex,
                                QString gradeName,
                                int subjectIndex,
                                QString subjectName,
                                QString teacherName,
                                QString name,
                                QString remark);
    Q_INVOKABLE void publishDirectly(QVariant classes, int type);
    Q_INVOKABLE void showGlobalUIWhenClose();
    Q_INVOKABLE bool checkUserLogin();
    // Why a picture the teacher picked cannot be a cover; "" when it can.
    Q_INVOKABLE QString coverFileProblem(const QString &url) const;

signals:
    void guidanceOnLocalCreated(TeachCaseLocalItemPtr item);
    void guidanceOnCloudCreated();
    void guidancePublished();
    void stopProgress();

public slots:
    void onUploaderState(
        QString path, UploadState state, short progress, QString fileGuid, QString message);
    void onGuidanceCreate(int flag, int result, TeachingCaseItemPtr item);
    void onGuidancePublish(int flag, int result, TeachingCasePublishItemPtr item);

private:
    struct LocalSave
    {
        QString destination;
        bool newFolder = false;
        int gradeIndex = -1;
        QString gradeName;
        int subjectIndex = -1;
        QString subjectName;
    };

    GuidanceData *data();
    void sendTeacherInfo();
    // Checks shared by both saves; the message to show, or "" when the save may go on.
    QString inputProblem(const QString &trimmedName, const QUuid &folder) const;
    bool folderStillExists(const QUuid &folder) const;
    QString gradeCodeAt(int index) const;
    QString subjectCodeAt(int index) const;
    void createFolderChooser();
    bool writeDescription(const QString &coverImg,
                          const QString &teacherName,
                          const QString &gradeName,
                          const QString &subjectName);
    void startPacking();
    bool startUpload();
    void createCloudCase();
    void publish(const QString &caseName, const QUuid &caseGuid);
    void startCopy(const QVector<QPair<QString, QString>> &pairs);
    void finishLocalSave();
    void abandonLocalSave();
    void storeClasses(const QVariant &classes, int type);
    // After a save, the form opens again with what was saved.
    void rememberCase(const QString &coverImg, int gradeIndex, int subjectIndex);
    // A second save while one runs is refused with a message.
    bool refuseWhileBusy();
    // The end of a run: a short message, then the scene closes (success) or only its progress
    // bar goes (failure).
    void succeed(const QString &text);
    void fail(const QString &text);

    QString packagePath;
    QUuid cloudGuid;
    QUuid packageFileGuid;
    QVector<QUuid> uploadedFileGuids;
    QString name;
    QString remark;
    QUuid folderGuid;
    QString gradeCode;
    QString videoPath;
    int caseType = 1;
    QUuid localGuid;
    int publishMode = -1;
    QSet<int> classIds;
    QHash<QString, short> uploadProgress;
    FileUploadManager *uploader = nullptr;
    int uploadsDone = 0;
    GuidanceData *guidanceData = nullptr;
    FolderChooseHelper *folderChooser = nullptr;
    bool coverModelSet = false;
    bool publishAfterCreate = false;

    bool m_busy = false;
    // The teacher pressed cancel during the running save. Kept here as well as in the worker,
    // because a cancel can land between two stages, when no worker is there to take it.
    bool m_cancelRequested = false;
    LocalSave m_local;
    QUuid m_creatingCase;
    QString m_coverImg;
    int m_gradeIndex = -1;
    int m_subjectIndex = -1;
    QPointer<Compresser> m_compresser;
    QPointer<Copier> m_copier;
};
