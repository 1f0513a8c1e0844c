// Web view and whiteboard page costs:
// - CallJavaScript round trip against a bare runJavaScript round trip of the engine;
// - setboarddata with 10,000 stroke chunks (parse and redraw) against the page drawing the same,
//   already parsed strokes once.
#include "vantorwebbrowser2.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy of the samples and takes the middle one, or the mean of the two middle ones
// for an even count: with 2000 samples that is the mean of values[999] and values[1000].
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a script in the page and blocks in a local event loop until the engine's callback hands
// back the result, so each call is one complete round trip.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QEventLoop loop;
    QVariant value;
    page->runJavaScript(script, [&](const QVariant &v) {
        value = v;
        loop.quit();
    });
    loop.exec();
    return value;
}

// Strokes of 24 points each, like handwriting across a 1920 x 1080 board.
QString strokeChunks(int count)
{
    // A fixed seed gives every run the same strokes, so timings from different runs compare the
    // same input.
    QRandomGenerator random(20261213);
    QString data;
    data.reserve(count * 220);
    for (int i = 0; i < count; ++i) {
        // Each stroke starts at x in 1000..17999 and y in 1000..9999, then moves by -60..60 on
        // each axis per point, since the upper bound of bounded() is exclusive.
        int x = random.bounded(1000, 18000);
        int y = random.bounded(1000, 10000);
        QString points;
        for (int p = 0; p < 24; ++p) {
            x += random.bounded(-60, 61);
            y += random.bounded(-60, 61);
            points += QString::number(x) + ',' + QString::number(y) + (p < 23 ? "," : "");
        }
        // Every tenth chunk (i = 9, 19, ...) gets t 1, w 24 and a 128, the others t 0, w 4 and a
        // 255; chunks follow one another with no separator.
        data += QStringLiteral("{\"x\":[%1],\"t\":%2,\"c\":%3,\"w\":%4,\"a\":%5}")
                    .arg(points)
                    .arg(i % 10 == 9 ? 1 : 0)
                    .arg(random.bounded(0xffffff))
                    .arg(i % 10 == 9 ? 24 : 4)
                    .arg(i % 10 == 9 ? 128 : 255);
    }
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    VantorWebBrowser2::prepareEngineEnvironment();
    QApplication app(argc, argv);
    // Off the record: a benchmark leaves nothing in the user's data.
    QStandardPaths::setTestModeEnabled(true);

    VantorWebBrowser2 browser;
    browser.setCallTimeoutMs(120000);
    browser.resize(1920, 1080);
    browser.show();
    QEventLoop loading;
    // Connected before Navigate, so the completion signal is caught by the loop started below.
    QObject::connect(&browser, &VantorWebBrowser2::DocumentComplete, &loading, &QEventLoop::quit);
    const QString page = QCoreApplication::applicationDirPath() + "/LearnCaseHtml/LearnCase.html";
    if (!QFile::exists(page)) {
        std::fprintf(stderr, "bench_webview: %s is missing\n", qPrintable(page));
        return 1;
    }
    browser.Navigate(page);
    loading.exec();
    QString result;
    browser.CallJavaScript("resetboradsize", QVector<QString>(), result);
    QWebEnginePage *enginePage = browser.view()->page();

    // Round trips.
    const int calls = 2000;
    // Both calls are timed in the same iteration, one right after the other, so the two series see
    // the same state of the page.
    std::vector<double> bare, wrapped;
    for (int i = 0; i < calls; ++i) {
        QElapsedTimer clock;
        clock.start();
        evaluate(enginePage, QStringLiteral("1"));
        bare.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        browser.CallJavaScript("setboardwidth", QVector<QString>{"4"}, result);
        wrapped.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double bareMs = median(bare), wrappedMs = median(wrapped);
    std::printf(
        "CallJavaScript round trip: median %.3f ms (bare runJavaScript %.3f ms), ratio %.2f\n",
        wrappedMs,
        bareMs,
        wrappedMs / bareMs);

    // Redrawing a page of 10,000 strokes.
    const int chunks = 10000;
    const QString data = strokeChunks(chunks);
    // Reading one pixel back from the strokes canvas makes it finish its pending drawing, so a
    // timing that ends with this includes the drawing itself.
    const QString flush = QStringLiteral(
        "document.getElementById('strokes').getContext('2d').getImageData(0, 0, 1, 1).data[3]");
    std::vector<double> redraw, draw;
    for (int run = 0; run < 7; ++run) {
        // The board is cleared and flushed before the clock starts, so the clearing is not
        // counted.
        browser.CallJavaScript("clear", QVector<QString>{"whiteboard"}, result);
        evaluate(enginePage, flush);
        QElapsedTimer clock;
        clock.start();
        browser.CallJavaScript("setboarddata", QVector<QString>{data}, result);
        evaluate(enginePage, flush);
        redraw.push_back(clock.nsecsElapsed() / 1e6);
        if (result != QLatin1String("ok")) {
            std::fprintf(stderr, "bench_webview: setboarddata answered %s\n", qPrintable(result));
            return 1;
        }
        // The same strokes, already in the page, drawn once.
        draw.push_back(evaluate(enginePage,
                                QStringLiteral("(function () {"
                                               " var t = performance.now();"
                                               " LearnCase.redrawStrokes();"
                                               " %1;"
                                               " return performance.now() - t; })()")
                                    .arg(flush))
                           .toDouble());
    }
    // The exit status is 1 when the page holds a different number of strokes than chunks were
    // sent, so a lost chunk fails the run even with good timings.
    const int drawn = evaluate(enginePage, "LearnCase.state.strokes.length").toInt();
    const double redrawMs = median(redraw), drawMs = median(draw);
    // data.size() counts UTF-16 characters; the text is all ASCII, so this equals its size in
    // bytes.
    std::printf("setboarddata with %d chunks (%.1f MB): median %.1f ms; drawing them in the page "
                "%.1f ms; ratio %.2f (%d strokes on the board)\n",
                chunks,
                data.size() / 1e6,
                redrawMs,
                drawMs,
                redrawMs / drawMs,
                drawn);
    return drawn == chunks ? 0 : 1;
}
