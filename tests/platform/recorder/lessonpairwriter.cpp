// Puts two lessons in place at one target in turn, for ever, until it is killed: the kill test
// of tst_lessonpair stops it at random moments. Arguments: target media, first source media,
// second source media.
#include "lessonpair.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: lessonpairwriter TARGET SOURCE1 SOURCE2\n");
        return 2;
    }
    for (int round = 0;; ++round) {
        QString error;
        if (!LessonPair::replace(args.at(1 + round % 2 + 1), args.at(1), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}
