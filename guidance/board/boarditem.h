#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What a board item of a recorded lesson draws.
enum BoardItemKind : int {
    BoardItemNone = 0,
    BoardItemStrokes = 1,    // whiteboard data ("x")
    BoardItemPicture = 2,    // a picture event ("m"), named by its picture id
    BoardItemSlide = 3,      // a slide picture behind the page ("ppt"), named by its resource id
    BoardItemBackground = 4, // the board background ("bg"), named by its image file
};

// Classifies one item's text; fills `object` with the parsed JSON object and `name` with the
// id or file it names (empty when none). A text holding several objects back to back (a whole
// page of strokes) is classified by its first object.
int classifyBoardItem(const QString &text, QJsonObject *object, QString *name);
// The same for the item's UTF-8 bytes; pass no object when only the kind and name are needed
// (building the object is the slow part).
int classifyBoardItem(const QByteArray &text, QJsonObject *object, QString *name);

// The built-in backgrounds, "bg" + file name in the page's image folder: pictures 0 to 5 (JPEG)
// cover the board, the others (PNG patterns) are tiled.
QString backgroundFileName(int value);
// Whether a background file ("3.jpg", "12.png") covers the board rather than being tiled.
bool backgroundCoversBoard(const QString &fileName);
// Whether a name read from a lesson is one of the built-in backgrounds. The name becomes part of
// a file path on the page, so anything else (another folder, another file) is refused.
bool isBuiltInBackground(const QString &fileName);
