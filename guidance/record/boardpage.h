#pragma once

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// One page of a recorded lesson. The page list and the recording window share the records.
struct BoardPage
{
    int id = 0;
    // A slide or camera picture: a local path wrapped in double quotes, exactly as the whiteboard
    // page's "setbackimage" call takes it; "" for a blank page.
    QString backImage;
    // The recorder's resource id of backImage ("{uuid}.JPG"), made on first use.
    QString backImageResourceId;
    // Picture-board state as the whiteboard serialises it ("@@@!!!@@@"-joined items).
    QString pictureData;
    // (resource id, local path) of pictures still to be handed to the recorder.
    QList<QPair<QString, QString>> pictureResources;
    // Whiteboard chunks drawn before recording started.
    QStringList boardData;
    QString thumbnailPath;
};

using BoardPagePtr = QSharedPointer<BoardPage>;
