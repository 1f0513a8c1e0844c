/*
 * Classifies a recorded board item's JSON text by the keys its first object carries, without
 * building a JSON object unless the caller asks for one. ItemScanner walks the bytes with a
 * validating recursive-descent parser and records, for the top-level object only, whether "m",
 * "x", "ppt", "bg" and "id" occur and where their string values lie. classifyBoardItem turns that
 * record into a kind and a decoded name. The built-in backgrounds are mapped between numbers and
 * file names so that names read from a lesson can be checked against that list.
 */
#include "boarditem.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Checks the first JSON object of a text without building it (seeking through a long lesson
// classifies every item before the position, so this has to be quick) and notes which of the
// keys that matter it holds and where their string values are.
class ItemScanner
{
public:
    // The scanner only holds pointers into text's bytes, so text must outlive it.
    explicit ItemScanner(const QByteArray &text)
        : m_begin(text.constData())
        , m_p(text.constData())
        , m_end(text.constData() + text.size())
    {}

    // If a watched key occurs twice, object() overwrites the record, so the last occurrence wins.
    struct Key
    {
        bool present = false;
        const char *value = nullptr; // string literal, quotes included; null when not a string
        int size = 0;
    };

    // True when the text starts with one well-formed object; `end` is the offset after it.
    bool scan(int *end)
    {
        // Only the first object is checked: whatever follows it is never read, which is how
        // several objects back to back still pass.
        skipSpace();
        if (!object(true))
            return false;
        *end = int(m_p - m_begin);
        return true;
    }

    Key m, x, ppt, bg, id;

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool string()
    {
        if (m_p >= m_end || *m_p != '"')
            return false;
        for (++m_p; m_p < m_end; ++m_p) {
            const uchar c = uchar(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            // Raw control characters are invalid inside a JSON string, so an unescaped newline
            // fails the scan.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++m_p >= m_end)
                    return false;
                const char e = *m_p;
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (++m_p >= m_end || !isxdigit(uchar(*m_p)))
                            return false;
                    }
                } else if (!strchr("\"\\/bfnrt", e) || e == 0) {
                    return false;
                }
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool digits()
    {
        const char *start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }

    // This is the JSON number grammar: "-0.5e+3" passes, and ".5" or "1." fail. For "012" only the
    // "0" is read, and the caller then fails on "1" where it expects ',' or '}'.
    bool number()
    {
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        return true;
    }

    bool literal(const char *word)
    {
        const size_t n = strlen(word);
        if (size_t(m_end - m_p) < n || memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    bool value()
    {
        // Caps the nesting at 512 levels so that deeply nested input cannot exhaust the stack
        // through recursion.
        if (++m_depth > 512)
            return false;
        skipSpace();
        bool ok = false;
        if (m_p < m_end) {
            switch (*m_p) {
            case '{':
                ok = object(false);
                break;
            case '[':
                ok = array();
                break;
            case '"':
                ok = string();
                break;
            case 't':
                ok = literal("true");
                break;
            case 'f':
                ok = literal("false");
                break;
            case 'n':
                ok = literal("null");
                break;
            default:
                ok = number();
            }
        }
        --m_depth;
        return ok;
    }

    bool array()
    {
        ++m_p; // [
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (!value())
                return false;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    // The literal still has its quotes, hence the +1 and -2. An escaped name is decoded by letting
    // Qt parse it inside a one-element array.
    Key *keyFor(const char *literal, int size)
    {
        // Keys written with escapes are rare; they are compared after decoding.
        QByteArray name = QByteArray::fromRawData(literal + 1, size - 2);
        if (name.contains('\\'))
            name = QJsonDocument::fromJson("[" + QByteArray(literal, size) + "]")
                       .array()
                       .at(0)
                       .toString()
                       .toUtf8();
        if (name == "m")
            return &m;
        if (name == "x")
            return &x;
        if (name == "ppt")
            return &ppt;
        if (name == "bg")
            return &bg;
        if (name == "id")
            return &id;
        return nullptr;
    }

    bool object(bool topLevel)
    {
        if (m_p >= m_end || *m_p != '{')
            return false;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            const char *keyStart = m_p;
            if (!string())
                return false;
            // Keys are matched only at the top level, so {"a":{"m":1}} counts as no kind.
            Key *key = topLevel ? keyFor(keyStart, int(m_p - keyStart)) : nullptr;
            skipSpace();
            if (m_p >= m_end || *m_p++ != ':')
                return false;
            skipSpace();
            const char *valueStart = m_p;
            if (!value())
                return false;
            if (key) {
                key->present = true;
                // A non-string value still marks the key present, but with no value, so
                // decodeString yields an empty name for it.
                const bool isString = *valueStart == '"';
                key->value = isString ? valueStart : nullptr;
                key->size = isString ? int(m_p - valueStart) : 0;
            }
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    int m_depth = 0;
};

// Without escapes the quotes are stripped and the bytes read as UTF-8 directly; only escaped
// strings go through the full parser.
QString decodeString(const ItemScanner::Key &key)
{
    if (!key.value)
        return QString();
    const QByteArray literal = QByteArray::fromRawData(key.value, key.size);
    if (!literal.contains('\\'))
        return QString::fromUtf8(key.value + 1, key.size - 2);
    return QJsonDocument::fromJson("[" + literal + "]").array().at(0).toString();
}

} // namespace

int classifyBoardItem(const QString &text, QJsonObject *object, QString *name)
{
    return classifyBoardItem(text.toUtf8(), object, name);
}

int classifyBoardItem(const QByteArray &text, QJsonObject *object, QString *name)
{
    ItemScanner scanner(text);
    int end = 0;
    // On invalid text, object and name are left untouched.
    if (!scanner.scan(&end))
        return BoardItemNone;
    // A text of several objects in a row (which a strict JSON parser refuses as a whole) is
    // classified by its first object.
    int kind = BoardItemNone;
    QString named;
    // The checks run in priority order, so {"x":[],"m":1} is a picture. A picture is named by its
    // "id", not by "m".
    if (scanner.m.present) {
        kind = BoardItemPicture;
        named = decodeString(scanner.id);
    } else if (scanner.x.present) {
        kind = BoardItemStrokes;
    } else if (scanner.ppt.present) {
        kind = BoardItemSlide;
        named = decodeString(scanner.ppt);
    } else if (scanner.bg.present) {
        kind = BoardItemBackground;
        named = decodeString(scanner.bg);
    }
    if (object)
        *object = QJsonDocument::fromJson(QByteArray::fromRawData(text.constData(), end)).object();
    if (name)
        *name = named;
    return kind;
}

namespace {

// Built-in backgrounds below this number are pictures; the rest are patterns.
constexpr int kFirstPatternBackground = 6;
// Six pictures and ten patterns: the choices the background chooser offers.
constexpr int kBuiltInBackgrounds = 16;

} // namespace

QString backgroundFileName(int value)
{
    // For example, 3 gives "3.jpg" and 12 gives "12.png".
    return QString::number(value)
           + (value < kFirstPatternBackground ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}

bool backgroundCoversBoard(const QString &fileName)
{
    bool isNumber = false;
    // The part before the first dot is read as a number: "3.jpg" gives 3, which is below 6 and so
    // covers the board. "a.png" is not a number and gives false.
    const int number = fileName.section(QLatin1Char('.'), 0, 0).toInt(&isNumber);
    return isNumber && number < kFirstPatternBackground;
}

bool isBuiltInBackground(const QString &fileName)
{
    // The match is exact against the generated names, so "03.jpg" or "x/3.jpg" is refused.
    for (int value = 0; value < kBuiltInBackgrounds; ++value) {
        if (fileName == backgroundFileName(value))
            return true;
    }
    return false;
}
