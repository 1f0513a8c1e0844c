#pragma once

#include "floatviewbase.h"

#include <QStringList>

class QuestionDownload;
#include <QVariant>

#include <functional>

class QTimer;

// The authoring window of a case made from the teacher's own video: the video plays above the
// shared playback footer ("VideoMarkFooter"), on whose time line the teacher puts questions,
// textbook pages and remarks; study materials go beside them. Done writes the marks into a
// temporary folder and hands the video to the save step as a video case. The video itself is
// played where it lies and never copied here: it may be several GB, and only saving packs it.
// Registered in its scene as "VideoMarkHost".
class VideoMarkView : public FloatViewBase
{
    Q_OBJECT
public:
    // Asks for the video to mark; an empty result means the teacher cancelled.
    using VideoFileChooser = std::function<QString()>;

    explicit VideoMarkView(QObject *parent = nullptr);

    // Replaces the standard open-file dialog (tests choose without a person).
    void setVideoFileChooser(VideoFileChooser chooser);

    // Asks for a video and opens it for marking in a fresh temporary folder; its user anchor file
    // (beside it, same base name, ".useranchor") presets the footer.
    void startMark();
    // Opens a stored video case (folder ends with a separator) with its marks.
    void loadLocal(const QString &caseFolder);
    void setStudyMaterials(const QVariant &materials);

    QObject *footer() const { return m_footer; }
    QObject *videoPlayer() const { return m_video; }

    // The video's path without its extension, + ".useranchor".
    static QString userAnchorFile(const QString &videoPath);
    // How long a video may take to report its length before it counts as unplayable: a missing
    // decoder can leave the media backend silent instead of failing.
    static constexpr int kLoadTimeoutMs = 8000;

    Q_INVOKABLE QString createUuid();
    Q_INVOKABLE void previewBookPage(QString bookguid, int page);
    Q_INVOKABLE bool isQuestionsDownloaded(QStringList fileGuids);
    // Fetches question files; once all are here the questions are shown by their own ids.
    Q_INVOKABLE void downloadQuestions(QStringList fileGuids, QStringList questionGuids = {});
    Q_INVOKABLE void previewQuestions(QStringList questionguids);
    Q_INVOKABLE void removeQuestionByGuid(QString guid);

    void show() override;

signals:
    void bookPagesInserted(QVariant *data);
    void bookQuestionsInserted(QVariant *data);
    // The chosen video cannot be played; the teacher has been told why.
    void videoUnplayable(QString reason);

public slots:
    void onInsertQuestionFromDBSystem(int time);
    void onInsertQuestionFromEBook(int time);
    void onInsertBook(int time);
    void onBookPagesInserted(QVariant *data);
    void onBookQuestionsInserted(QVariant *data);
    void onCloseVideoMark();
    void onDoneMark();
    void onQuestionsDetailGetDone(QVariant time, QVariant detail);
    void onBookpagesDetailGetDone(QVariant time, QVariant detail);

private slots:
    void watchVideoLoad();
    void onVideoError(const QString &reason);

private:
    bool ownsTheCase() const;

    QObject *m_footer = nullptr;
    QObject *m_video = nullptr;
    QTimer *m_loadTimer = nullptr;
    VideoFileChooser m_chooseVideo;
    QuestionDownload *m_questionDownload = nullptr;
};
