// The checkpoint file (".bookmark") of a lesson, read back as the player and the save view read
// it, and written again.
#include "fuzzsupport.h"
#include "record/auxresourcemanager.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Texts nested deeper than the limit are passed over before anything is written or parsed.
    if (Fuzz::jsonDepth(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)))
        > Fuzz::kJsonDepthLimit)
        return 0;
    const QString path = Fuzz::writeInput(QStringLiteral("guidance_record.bookmark"), data, size);
    AuxResourceManager *manager = AuxResourceManager::instance();
    QJsonArray checkpoints;
    const int status = manager->readBookmark(path, checkpoints);
    // Any status other than 0 or 6 aborts the run; only 0 goes on to the write and read-back
    // below.
    Fuzz::check(status == 0 || status == 6, "an existing checkpoint file reads or is refused");
    manager->reset();
    // Its result is not used: the call makes this reader meet every input too.
    manager->questionIdsFromBookmark(path);
    if (status != 0)
        return 0;
    const QString copy = Fuzz::workDir() + QStringLiteral("/copy.bookmark");
    // Written to a second file so the input stays untouched, then read back and compared whole
    // with what was read first.
    Fuzz::check(manager->writeBookmark(QVariant(checkpoints), copy) == 0,
                "what was read can be written");
    QJsonArray again;
    Fuzz::check(manager->readBookmark(copy, again) == 0 && again == checkpoints,
                "a written checkpoint file reads back the same");
    return 0;
}
