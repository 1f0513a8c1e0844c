// The board time line a killed recording leaves behind: read, its resources fetched one by one,
// its torn tail cut by repair() and read again.
#include "boardjournal.h"
#include "fuzzsupport.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input becomes the time line file itself; whether read accepts it is kept to compare with
    // what repair decides.
    const QString path = Fuzz::writeInput(QStringLiteral("lesson.mp4.board"), data, size);
    BoardJournalContents contents;
    const bool readable = BoardJournal::read(path, &contents, true);
    Fuzz::check(contents.validSize <= qint64(size), "the valid part lies inside the file");
    // Each resource is a copy: its bytes are kept, cleared, and read again through readResource
    // alone, which must give them back unchanged.
    for (BoardJournalResource resource : qAsConst(contents.resources)) {
        const QByteArray bytes = resource.bytes;
        resource.bytes.clear();
        Fuzz::check(BoardJournal::readResource(path, resource) == bytes,
                    "a resource reads back alone as it read with the rest");
    }

    // Starts at -1 so that a repair which never sets it fails the comparison with
    // contents.validSize below.
    qint64 validSize = -1;
    const bool repaired = BoardJournal::repair(path, &validSize);
    Fuzz::check(repaired == readable, "every readable time line can be repaired");
    if (!repaired)
        return 0;
    // Repair must end the file exactly at the valid size read reported: nothing complete is cut
    // and nothing torn is left.
    Fuzz::check(validSize == contents.validSize && QFileInfo(path).size() == validSize,
                "repair cuts exactly the torn tail");
    BoardJournalContents again;
    Fuzz::check(BoardJournal::read(path, &again, true), "a repaired time line reads");
    Fuzz::check(again.items.size() == contents.items.size()
                    && again.resources.size() == contents.resources.size()
                    && again.validSize == validSize,
                "repair keeps every complete record");
    // Beyond the counts checked above, each item is compared by its bytes and its time.
    for (int i = 0; i < again.items.size(); ++i)
        Fuzz::check(again.items.at(i).bytes == contents.items.at(i).bytes
                        && again.items.at(i).timeMs == contents.items.at(i).timeMs,
                    "repair keeps items as they were");
    return 0;
}
