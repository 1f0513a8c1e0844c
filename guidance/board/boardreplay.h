#pragma once

#include <QString>
#include <qrecordplayerdriver.h>

class LearnCaseBrowswer;
class QJsonObject;
class QRecordPlayer;

// Draws a recorded lesson's board items on a whiteboard page, for every player of the module: the
// recording window's preview and the case player's board displayer. Items name their pictures
// and slides by resource id; the player that opened the lesson resolves them to files, so items
// wait (and report -1) until there is one.
//
// After a seek it applies the net effect of the items before the position in a few page calls:
// the last page replacement with the strokes after it (one call), the last slide and background,
// and the pictures that the picture events leave (one "added" event each). Items before the last
// page replacement are parsed only when they can be more than strokes, so seeking to the end of a
// long lesson costs about as much as drawing its final state once (bench_board_seek).
class BoardReplay : public QRecordPlayerDriver
{
public:
    explicit BoardReplay(LearnCaseBrowswer *page, QRecordPlayer *player = nullptr);

    LearnCaseBrowswer *page() const { return m_page; }
    QRecordPlayer *player() const { return m_player; }
    void setPlayer(QRecordPlayer *player) { m_player = player; }

    // Clears strokes, pictures and the slide; the background stays.
    int resetBoard() override;
    int applyItem(const QBoardDataHandle *item) override;
    int applyItemsBefore(const QVector<const QBoardDataHandle *> &items,
                         qint64 positionMs) override;
    using QRecordPlayerDriver::applyItem;
    using QRecordPlayerDriver::applyItemsBefore;

    // Shows one of the built-in backgrounds ("3.jpg", "12.png") with its layout. Any other name
    // (a lesson file is not to be trusted) is refused with a warning and the board keeps its
    // background; false then.
    static bool showBackground(LearnCaseBrowswer *page, const QString &fileName);

private:
    // The event with its picture's "u" resolved to the lesson's file (also as an object when
    // asked); unchanged when it names no picture.
    QString resolvedPictureEvent(const QByteArray &bytes,
                                 const QString &name,
                                 QJsonObject *resolved = nullptr) const;

    LearnCaseBrowswer *m_page;
    QRecordPlayer *m_player;
};
