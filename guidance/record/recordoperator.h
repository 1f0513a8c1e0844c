#pragma once

#include "record/boardpage.h"

#include <QObject>
#include <QString>

class QVantorRecorder;

// The moments at which a page's content goes into the recording.
enum class PageMoment {
    // Recording starts on the page: the kept background, then the page's slide, its pictures with
    // their files and the strokes drawn before recording go in. The page is on the board already.
    Start,
    // The teacher turns to the page while recording: its slide, the strokes drawn on it before
    // recording and the pictures not yet handed over go in, and the page is drawn again.
    Turn,
    // Recording continues on the page a continued lesson ended on: only strokes drawn on it while
    // not recording go in (the continued lesson holds the rest), and the page is drawn again.
    Resume,
};

// What the board shows of a page once its content went in at a Turn or a Resume.
struct PageDrawing
{
    QString strokes;       // whiteboard data to set, "" for none
    bool pictures = false; // whether the page's picture state is drawn
};

// The recording window's one way into the recorder: names the working media file in the case's
// temporary folder, forwards start, pause, resume and stop, and puts board data, backgrounds and
// resources into the recording. It decides what of a page goes in at each moment of a recording
// (recordPage) and keeps a background chosen before recording starts. Board text travels as UTF-8 both ways, so picture paths and
// remarks in any script survive.
class RecordOperator : public QObject
{
    Q_OBJECT

public:
    explicit RecordOperator(QObject *parent = nullptr);
    ~RecordOperator() override;

    int duration() const;
    QString filePath() const { return m_filePath; }
    void clearFilePath() { m_filePath.clear(); }
    // Stops, and forgets the working file and the kept background: the window closed.
    void close();
    // Page id of the latest page item of the recording, -1 when there is none.
    int lastBoardPageId() const;
    // Highest page id the recording holds items for, -1 when it holds none.
    int lastPageId() const;

    QVantorRecorder *recorder() const { return m_recorder; }

    // Puts what of `page` (null: no page) belongs in the recording at `moment`; returns what the
    // board is to draw of it afterwards.
    PageDrawing recordPage(PageMoment moment, const BoardPagePtr &page);
    // A built-in background chosen while not recording is kept and goes in when recording
    // starts; chosen while recording, it goes in at once.
    void keepBackground(int value);
    void pushBackground(int value);
    // The kept background's board item ({"bg":"3.jpg"}), "" when none was chosen.
    QString keptBackground() const { return m_keptBackground; }

public slots:
    void create();
    void start();
    void restart(QString source, int ms);
    void pause();
    void stop();
    void pushPageData(QString data, long id);
    void pushBackgroundData(QString data);
    void putResource(QString id, QString url);
    QString getPageData(int page);

private:
    void pushSlide(BoardPage &page);
    // Hands the page's pictures and their files to the recording (they are then no longer due).
    void pushPictures(BoardPage &page);
    // Puts the strokes drawn on the page while not recording; returns them ("" for none).
    QString pushStrokesDrawnBefore(BoardPage &page);

    QVantorRecorder *m_recorder;
    QString m_filePath;
    QString m_keptBackground;
};
