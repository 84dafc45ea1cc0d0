// paintwait.h - what the benchmarks of a shown window share to wait for its painting: a paint counter on a widget
// and the event loop run until it painted, or for a while.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>

/// Counts the paints of a widget (a view's text area) while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& area) : area_(area) { area_.installEventFilter(this); }
    ~PaintCounter() override { area_.removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QWidget& area_;
};

/// Runs the event loop until the counted widget was painted after paintsBefore paints (at most two minutes),
/// waiting while there is nothing to do.
inline void runUntilPainted(const PaintCounter& counter, int paintsBefore) {
    QTimer tick;  // so that waiting for events never waits for ever
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    while (counter.paints == paintsBefore && clock.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

/// Runs the event loop for ms milliseconds, waiting while there is nothing to do.
inline void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
