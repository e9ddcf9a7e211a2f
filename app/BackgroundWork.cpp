/*
 * Runs one piece of work on its own thread while the calling thread spins a local event loop. This
 * keeps the window painting and lets a progress dialog poll the shared WorkProgress. Counts and
 * the cancel flag are atomics; the stage text takes the mutex because QString is not atomic. The
 * call returns only after the thread has ended.
 */
#include "BackgroundWork.h"

#include "LoadProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

void WorkProgress::setStage(const QString& text)
{
    std::lock_guard lock(mutex_);
    stage_ = text;
}

void WorkProgress::setCount(std::uint64_t done, std::uint64_t total)
{
    total_ = total;
    done_ = done;
}

QString WorkProgress::stage() const
{
    std::lock_guard lock(mutex_);
    return stage_;
}

std::optional<std::string> runInBackground(QWidget* parent, const QString& title, WorkProgress& progress,
                                           const std::function<std::optional<std::string>(WorkProgress&)>& work)
{
    std::optional<std::string> outcome;
    // The lambda captures outcome by reference; it is read only after wait() below, once the
    // thread has ended.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            outcome = work(progress);
        } catch (const std::exception& error) {
            // Every exception is turned into text so none leaves the thread.
            outcome = error.what();
        } catch (...) {
            outcome = "an unknown failure";
        }
    }));

    QProgressDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setCancelButtonText(QCoreApplication::translate("BackgroundWork", "Cancel"));
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Shown by the timer below: the dialog's own would start again at every value of 0.
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    // A range of 0 to 0 shows a busy bar until the work reports a total.
    dialog.setRange(0, 0);
    // Cancel asks; the dialog stays, saying so, until the work has stopped.
    QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        progress.cancel();
        dialog.setLabelText(QCoreApplication::translate("BackgroundWork", "Stopping..."));
    });

    QElapsedTimer counting;  // since the count began
    auto show = [&] {
        // Once Cancel is pressed, polling stops rewriting the label, so "Stopping..." stays.
        if (progress.cancelled())
            return;
        const std::uint64_t total = progress.total(), done = progress.done();
        QString text = progress.stage();
        if (total > 0) {
            // The bar counts in thousandths, whatever the number of runs.
            dialog.setRange(0, 1000);
            // Example: done 250 of total 1000 sets the bar to 250 and the label to ": 250 of
            // 1000". After 2 s the rate is 125 a second, and ceil(750 / 125) gives about 6 s left.
            dialog.setValue(static_cast<int>(done * 1000 / total));
            text += QCoreApplication::translate("BackgroundWork", ": %1 of %2").arg(done).arg(total);
            // The clock starts at the first poll that sees a total, so the rate leaves out time
            // spent before counting began.
            if (!counting.isValid())
                counting.start();
            const double seconds = counting.elapsed() / 1000.0;
            if (done > 0 && seconds >= 1 && done < total) {
                const double rate = done / seconds;
                // Rates below 10 keep one decimal instead of being rounded to a whole number.
                text += QCoreApplication::translate("BackgroundWork", ", %1 a second, about %2 s left")
                            .arg(rate, 0, 'f', rate < 10 ? 1 : 0)
                            .arg(std::ceil((total - done) / rate), 0, 'f', 0);
            }
        }
        dialog.setLabelText(text);
    };
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &dialog, show);

    QTimer reveal;
    reveal.setSingleShot(true);
    QObject::connect(&reveal, &QTimer::timeout, &dialog, [&] { dialog.show(); });

    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Filling the label once before starting means the dialog has text however early it appears.
    show();
    thread->start();
    poll.start();
    reveal.start(LoadProgress::showAfterMs());
    loop.exec();
    // The loop also ends when the application quits: the work is then asked to stop.
    if (!thread->isFinished())
        progress.cancel();
    // This blocks until the work returns, which may come only after it notices the cancel.
    thread->wait();
    return outcome;
}
