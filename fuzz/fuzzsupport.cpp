#include "fuzzsupport.h"

#include <QCoreApplication>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// Refused input is what a fuzzer mostly sends: its warnings would bury libFuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    return 0;
}
