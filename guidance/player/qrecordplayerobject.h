#pragma once

#include "floatviewbase.h"
#include "qfilesdownloader.h"
#include "usagerecord.h"

#include <guidancedata.h>

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QVector>

class CommonData;
class QDownloadItem;
class QRecordBoardDisplayer;
class QRecordPlayer;

// One attachment of a case as the module hands it to the player.
struct QDownloadItemSimple
{
    QString name;
    QUuid fileGuid;
};

// The student's (and the teacher's) player of a case: the scene "RecordPlayerWindow.qml" with its
// bars and pop-ups, the recorder's player that plays the lesson and drives the whiteboard, the
// attachments' downloads and the usage record that keeps the watch. The usage record is written
// every few seconds while playing and whenever a checkpoint is passed, not only at quit, so a
// crash loses seconds, not the watch.
class QRecordPlayerObject : public FloatViewBase
{
    Q_OBJECT
    Q_PROPERTY(bool boardOpend READ boardOpend WRITE setBoardOpend NOTIFY boardOpendChanged)
    Q_PROPERTY(QString mediaFile READ mediaFile NOTIFY mediaFileChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool adventureMode READ adventureMode WRITE setAdventureMode NOTIFY adventureModeChanged)
    Q_PROPERTY(int userID READ userID WRITE setUserID NOTIFY userIDChanged)
    Q_PROPERTY(QUuid caseID READ caseID WRITE setCaseID NOTIFY caseIDChanged)
    Q_PROPERTY(bool isTeacher READ isTeacher WRITE setIsTeacher NOTIFY isTeacherChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QUuid guid READ guid WRITE setGuid NOTIFY guidChanged)
    Q_PROPERTY(int sendUserId READ sendUserId WRITE setSendUserId NOTIFY sendUserIdChanged)
    Q_PROPERTY(bool reviewMode READ reviewMode WRITE setReviewMode NOTIFY reviewModeChanged)
    Q_PROPERTY(bool onlyWatchMode READ onlyWatchMode WRITE setOnlyWatchMode NOTIFY onlyWatchModeChanged)
    Q_PROPERTY(int classID READ classID WRITE setClassID NOTIFY classIDChanged)

public:
    explicit QRecordPlayerObject(QObject *parent = nullptr);
    ~QRecordPlayerObject() override;

    bool boardOpend() const { return m_boardOpend; }
    QString mediaFile() const { return m_mediaFile; }
    QString title() const { return m_title; }
    bool adventureMode() const { return m_adventureMode; }
    int userID() const { return m_userID; }
    QUuid caseID() const { return m_caseID; }
    bool isTeacher() const { return m_isTeacher; }
    QString name() const { return m_name; }
    QUuid guid() const { return m_guid; }
    int sendUserId() const { return m_sendUserId; }
    bool reviewMode() const { return m_reviewMode; }
    bool onlyWatchMode() const { return m_onlyWatchMode; }
    int classID() const { return m_classID; }

    // Opens a case folder: its lesson, checkpoints and this user's usage record. False (with a
    // message in the scene) when the folder has no lesson that can be played.
    bool open(const QString &caseFolder);
    void show() override;
    void hide() override;
    void pushDownloadResources(const QVector<QDownloadItemSimple> &items);
    void OpenQuestions(int userId, const QUuid &caseId, const QVector<QUuid> &questionIds,
                       const QVector<QUuid> &fileIds);
    void HandleBookReaderClose(const QUuid &bookId, int page);

    QRecordPlayer *recordPlayer() const { return m_player; }
    QRecordBoardDisplayer *boardDisplayer() const { return m_displayer; }
    UsageRecord &usageRecord() { return m_usage; }
    QFilesDownloader &downloader() { return m_downloader; }
    const QList<QDownloadItem *> &downloadItems() const { return m_downloadItems; }
    QString coursewareFolder() const { return m_coursewareFolder; }
    // How often the usage record is written while playing (default 3 s).
    void setAutosaveIntervalMs(int intervalMs) { m_autosave.setInterval(intervalMs); }
    // The path openAttachments would open for an attachment, "" when the name cannot be used.
    QString attachmentTarget(const QString &guid, const QString &name) const;

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(qlonglong ms);
    Q_INVOKABLE void readBook(QString bookId, int page);
    Q_INVOKABLE void needDoExercise(QJsonValue checkpoint);
    Q_INVOKABLE void openAttachments(QString guid, QString name);
    Q_INVOKABLE void savePassedCheckpoint(QJsonValue passed);
    Q_INVOKABLE void saveMessage(QString message);
    Q_INVOKABLE void quit(bool submit);
    // The message window was opened for writing.
    Q_INVOKABLE void showVirtualKeyboard();

public slots:
    void setBoardOpend(bool boardOpend);
    void setTitle(const QString &title);
    void setAdventureMode(bool adventureMode);
    void setUserID(int userID);
    void setCaseID(const QUuid &caseID);
    void setIsTeacher(bool isTeacher);
    void setName(const QString &name);
    void setGuid(const QUuid &guid);
    void setSendUserId(int sendUserId);
    void setReviewMode(bool reviewMode);
    void setOnlyWatchMode(bool onlyWatchMode);
    void setClassID(int classID);

signals:
    void guidanceSubmit(int flag, int result, TeachingCaseSubmitItemPtr item);
    void sendBusinessMessageAdd(int flag, int result, UserSendBusinessMessagePtr para);
    void boardOpendChanged(bool boardOpend);
    void mediaFileChanged(QString mediaFile);
    void titleChanged(QString title);
    void adventureModeChanged(bool adventureMode);
    void userIDChanged(int userID);
    void caseIDChanged(QUuid caseID);
    void isTeacherChanged(bool isTeacher);
    void nameChanged(QString name);
    void guidChanged(QUuid guid);
    void sendUserIdChanged(int sendUserId);
    void reviewModeChanged(bool reviewMode);
    void onlyWatchModeChanged(bool onlyWatchMode);
    void classIDChanged(int classID);

private slots:
    void onSegmentOver(qint64 start, qint64 end);
    void boardMouseClicked();
    void onBoardBrowserLoaded();
    void resourceDownloadComplated();
    void resourceDownloadProgress(QString fileGuid, QString status, int progress);
    void OnGuidanceSubmit(qint32 flag, qint32 result, TeachingCaseSubmitItemPtr item);
    void OnSendBusinessMessageAdd(qint32 flag, qint32 result, UserSendBusinessMessagePtr para);
    void OnWillDestroy();
    void OnDestroy();

private:
    void setMediaFile(const QString &mediaFile);
    void appendPassedCheckpoints(const QString &pointId, int subId);
    void clearDownloadTasks();
    // Writes the usage record with the stretch being played, as far as it has come.
    void saveUsage();
    void openQuestionView(const QVector<QUuid> &questionIds, const QVector<QUuid> &fileIds,
                          bool finishesCheckpoint);
    QVector<QuestionAnswerItem> answerRecords() const;
    void showFailure(const QString &text);

    bool m_boardOpend = false;
    QString m_mediaFile;
    QString m_title;
    bool m_adventureMode = false;
    int m_userID = -1;
    QUuid m_caseID;
    bool m_isTeacher = false;
    QString m_name;
    QUuid m_guid;
    int m_sendUserId = -1;
    bool m_reviewMode = false;
    bool m_onlyWatchMode = false;
    int m_classID = 0;

    QRecordPlayer *m_player = nullptr;
    QRecordBoardDisplayer *m_displayer = nullptr;
    UsageRecord m_usage;
    QFilesDownloader m_downloader;
    QList<QDownloadItem *> m_downloadItems;
    QString m_coursewareFolder;
    QUuid m_currentExercise;
    QPointer<QObject> m_questionView;
    GuidanceData *m_guidanceData = nullptr;
    CommonData *m_commonData = nullptr;
    QString m_pendingBookId;
    int m_pendingBookPage = 0;
    QStringList m_caseQuestions;
    QTimer m_autosave;
    bool m_opened = false;
};
