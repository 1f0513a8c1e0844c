// A package from the school's file store, unpacked into a fresh folder: whatever it says, every
// file lands inside that folder, and a refused package writes nothing.
#include "filezip.h"
#include "fuzzsupport.h"

#include <QDirIterator>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archive = Fuzz::writeInput(QStringLiteral("package.guidance"), data, size);
    const QString outer = Fuzz::workDir() + QStringLiteral("/out");
    const QString target = outer + QStringLiteral("/case");
    QDir(outer).removeRecursively();
    QDir().mkpath(outer);
    FileZip zip;
    const bool ok = zip.Unzip(archive, target);
    Fuzz::check(ok || !zip.errorString().isEmpty(), "a refused package says why");
    QDirIterator it(outer,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        Fuzz::check(path == target || path.startsWith(target + QLatin1Char('/')),
                    "nothing lands outside the target");
        Fuzz::check(!it.fileInfo().isSymLink(), "unpacking makes no links");
    }
    return 0;
}
