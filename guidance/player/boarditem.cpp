/*
 * Tells what kind of board item a JSON text describes and hands back its object and name. A text
 * holding one object is parsed strictly. A text of several objects in a row falls back to the
 * first one, cut out by a brace-matching scan that skips braces inside strings. The kind then
 * follows from which key the object has, tried in a fixed order.
 */
#include "boarditem.h"

#include <QJsonDocument>

namespace {

// The first top-level JSON object of a text, or "" when the text does not start with one.
// Strings may hold braces.
QString firstObject(const QString &text)
{
    int depth = 0;
    bool inString = false, escaped = false;
    // Only whitespace may come before the first brace; anything else means the text does not start
    // with an object.
    const int start = text.indexOf(QLatin1Char('{'));
    if (start < 0 || !text.left(start).trimmed().isEmpty())
        return QString();
    for (int i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
        } else if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}') && --depth == 0) {
            return text.mid(start, i - start + 1);
        }
    }
    return QString();
}

} // namespace

int classifyBoardItem(const QString &text, QJsonObject *object, QString *name)
{
    QJsonObject parsed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        parsed = document.object();
    } else if (const QString first = firstObject(text);
               !first.isEmpty() && first.size() < text.trimmed().size()) {
        // Several objects in a row, which a strict parser refuses: the first one says what the
        // item is.
        const QJsonDocument firstDocument = QJsonDocument::fromJson(first.toUtf8());
        if (!firstDocument.isObject())
            return BoardItemNone;
        parsed = firstDocument.object();
    } else {
        return BoardItemNone;
    }
    // The parsed object is handed back even when none of the keys below matches.
    if (object)
        *object = parsed;
    QString named;
    int kind = BoardItemNone;
    // Keys are tried in this order, so an object with both "m" and "x" is a picture. Strokes carry
    // no name, and an unmatched object leaves the name empty.
    if (parsed.contains(QLatin1String("m"))) {
        kind = BoardItemPicture;
        named = parsed.value(QLatin1String("id")).toString();
    } else if (parsed.contains(QLatin1String("x"))) {
        kind = BoardItemStrokes;
    } else if (parsed.contains(QLatin1String("ppt"))) {
        kind = BoardItemSlide;
        named = parsed.value(QLatin1String("ppt")).toString();
    } else if (parsed.contains(QLatin1String("bg"))) {
        kind = BoardItemBackground;
        named = parsed.value(QLatin1String("bg")).toString();
    }
    if (name)
        *name = named;
    return kind;
}
