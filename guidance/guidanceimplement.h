#pragma once

#include "guidanceinterface.h"
#include "questionsource.h"

#include <QUuid>
#include <QVector>

class GuidanceCreateView;
class QObject;
class QRecordPlayerObject;
class GuidanceSaveView;
class RecordingView;
class VideoMarkView;
class UserInterface;
class QWidget;

// One resource of a received case as the case windows hand it to play: type 4 is an attached
// file, fetched for the attachments window.
struct TeachingCaseProblem
{
    int type = 0;
    QUuid guid;
    QString name;
};

// The module object: one per process, created by the factory the library registers, reached by
// the module's windows through instance(). It owns the long-lived views from Init to Fini.
class GuidanceImplement : public Reference<GuidanceInterface>
{
public:
    // The module host's factory: the first call creates the object with one reference, later
    // calls hand out the same object without taking another.
    static int32_t factory(ModuleInterface **module);
    // Null before the factory ran and after the object was destroyed.
    static GuidanceImplement *instance();

    QString id() override;
    int32_t Init() override;
    int32_t Fini() override;
    int32_t RecvFromNetwork(ProtocolPtr message) override;
    int32_t Notify(const QString &name, QVariant *payload) override;

    int SetGuidanceExport(bool allowed) override;
    void PlayMicroRecord(QString caseFolder) override;

    // The host's user module, looked up afresh; null when the host has none. The host keeps it
    // alive, so callers never release it.
    static UserInterface *getUserIDInterface();

    // Whether the teacher's case windows may export cases (read when such a window is created).
    static bool guidanceExportAllowed();

    bool isInitialized() const { return m_initialized; }
    RecordingView *getRecordingView() const { return m_recordingView; }
    GuidanceCreateView *getCreateView() const { return m_createView; }
    VideoMarkView *getVideoMarkView() const { return m_videoMarkView; }
    GuidanceSaveView *getSaveView() const { return m_saveView; }
    QRecordPlayerObject *getPlayer() const { return m_player; }

    // Plays a case for a student or a teacher after its cover page; always 0.
    long play(int userId,
              int sendUserId,
              int classId,
              bool isTeacher,
              bool reviewMode,
              const QUuid &caseId,
              const QUuid &caseGuid,
              const QString &name,
              const QString &caseFolder,
              signed char adventure,
              const QVector<TeachingCaseProblem> &problems);
    void OpenQuestions(int userId,
                       const QUuid &caseId,
                       const QVector<QUuid> &questionIds,
                       const QVector<QUuid> &fileIds);
    // The question view for the player, which may not reach the renderer itself: a window that
    // signals OnDestroy()/OnWillDestroy() when closed, or null when none can be made.
    QObject *createQuestionView(int userId,
                                bool notesMode,
                                const QUuid &caseId,
                                const QVector<QUuid> &questionIds,
                                const QVector<QUuid> &fileIds);
    // A teacher who watched a case chose to publish it.
    void publishFromPlayer(const QString &name, const QUuid &caseGuid);
    // Whether play shows the cover page first (tests of the player turn it off).
    void setCoverPageBeforePlay(bool enabled) { m_coverBeforePlay = enabled; }

    // Starts a new case in a folder (null: none) for a grade and a folder kind.
    void createGuidance(const QUuid &folder, const QString &gradeCode, const QString &folderKind);
    // Opens a saved case of the local store for preview and continuation.
    void preview(const QUuid &caseGuid,
                 const QString &name,
                 const QString &unused,
                 const QString &gradeCode,
                 const QString &folderKind,
                 const QUuid &unusedGuid);
    // Hands a marked video (its marks are in the context's temporary folder) to the save step.
    void saveVideoMark(const QString &videoFile);
    // The video of the last marked-video case handed to the save view.
    QString markedVideoFile() const { return m_markedVideoFile; }
    // Shows the save view for the lesson just recorded (its files are in the temporary folder).
    void save();
    // The module has started for the signed-in user: a teacher whose recording was killed is
    // asked about the unfinished take. Nobody else is ever asked.
    void offerUnfinishedRecording(UserInterface *user);

    // The question view over these questions (guids: the questions' guids, in order), for the
    // player, whose room does not reach the renderer's. A frameless full-screen window, not yet
    // shown; it deletes itself when it is closed and announces that with the signals
    // OnWillDestroy() and OnDestroy().
    static QWidget *createQuestionRenderer(int userId,
                                           bool notesMode,
                                           const QuestionSourceListPtr &sources,
                                           const QVector<QUuid> &guids,
                                           QWidget *parent = nullptr);

protected:
    ~GuidanceImplement() override;

private:
    GuidanceImplement() = default;

    bool m_initialized = false;
    RecordingView *m_recordingView = nullptr;
    GuidanceCreateView *m_createView = nullptr;
    VideoMarkView *m_videoMarkView = nullptr;
    QString m_markedVideoFile;
    GuidanceSaveView *m_saveView = nullptr;
    QRecordPlayerObject *m_player = nullptr;
    bool m_coverBeforePlay = true;
    bool m_startingPlay = false;
};
