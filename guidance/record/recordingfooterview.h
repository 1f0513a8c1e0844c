#pragma once

#include "floatviewbase.h"

#include <QStringList>

class QuestionDownload;
#include <QVariant>
#include <QVariantMap>

// Controller of the recording window's footer: the record footer (record button, time, pages,
// background) and the preview footer (player, checkpoints, insertions). Registered in its scene
// as "FooterHost".
class RecordingFooterView : public FloatViewBase
{
    Q_OBJECT
public:
    explicit RecordingFooterView(QObject *parent = nullptr);

    QObject *recordFooter() const { return m_recordFooter; }
    QObject *previewFooter() const { return m_previewFooter; }

    // Text extent in that font: {"pixels_wide", "pixels_high"}.
    Q_INVOKABLE QVariantMap getStringPixelSize(QString str, int pixelSize, QString fontFamily);
    Q_INVOKABLE QString createUuid();
    Q_INVOKABLE void previewBookPage(QString bookguid, int page);
    Q_INVOKABLE void previewQuestions(QStringList questionguids);
    Q_INVOKABLE void movePageFromThumbnail(int index1, int index2);
    Q_INVOKABLE void removePageFromThumbnail(int index);
    Q_INVOKABLE void gotoPageFromThumbnail(int index);
    // True when every one of these question files is already downloaded.
    Q_INVOKABLE bool isQuestionsDownloaded(QStringList fileGuids);
    // Fetches question files; when they are all here the questions are previewed. The scene
    // passes the ids of the questions to show: the question bank shows questions by their own
    // ids, not by their files' ids.
    Q_INVOKABLE void downloadQuestions(QStringList fileGuids, QStringList questionGuids = {});
    // A question taken off a checkpoint is no longer one of the case's questions.
    Q_INVOKABLE void removeQuestionByGuid(QString guid);

public slots:
    void onPagesChanged(int currentIndex, int totalCount);

signals:
    // Record footer.
    void startRecord();
    void pauseRecord();
    void priorPage();
    void nextPage();
    void appendOnePage();
    void removeCurrentPage();
    void preview();
    void gotoPage(int index);
    void backgroundChanged(int value);
    void showPagesThumbnail();
    // Preview footer; times in ms.
    void play();
    void pause();
    void seek(int ms);
    void insertQuestionFromDBSystem(int ms);
    void insertQuestionFromEBook(int ms);
    void insertBook(int ms);
    void continueRecord(int ms);
    // Answers for the checkpoint at `time`.
    void questionsDetailGetDone(QVariant time, QVariant data);
    void bookpagesDetailGetDone(QVariant time, QVariant data);
    // Page thumbnail window.
    void move(int from, int to);
    void remove(int index);
    void go2(int index);
    void previewBookPageSignal(QString bookguid, int page);
    void previewQuestionsSignal(QStringList questionguids);

private:
    QObject *m_recordFooter = nullptr;
    QObject *m_previewFooter = nullptr;
    QuestionDownload *m_questionDownload = nullptr;
};
