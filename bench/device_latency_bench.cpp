// Time from the last byte of a printout written on the instrument's side of a pseudo-terminal to the
// breath-test dialog painting the result. Each round: a new dialog on a new terminal, the printout in
// 16-byte pieces as the instrument sends it, all but its last byte taken in first, then the clock runs
// from writing the last byte to the first paint of the result box. Prints the figures; asserts nothing.
//
// Usage: device_latency_bench [ROUNDS]   (QT_QPA_PLATFORM=offscreen without a display)
#include "device/BreathPrintout.h"
#include "device/Testunit.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class NoBoxes final : public MessageBoxes
{
public:
    Button show(const Request& request) override
    {
        std::fprintf(stderr, "unexpected message box: %s\n", qPrintable(request.text));
        std::exit(1);
    }
};

class PaintWatch : public QObject
{
public:
    qint64 paintedAt = -1;
    const QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedAt < 0 && !static_cast<QLineEdit*>(watched)->text().isEmpty())
            paintedAt = clock->nsecsElapsed();
        return false;
    }
};

bool writeAll(int fd, const QByteArray& bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// Runs the event loop until the terminal's input has been read by the dialog.
void drain(int slave)
{
    int waiting = 1;
    while (ioctl(slave, FIONREAD, &waiting) == 0 && waiting > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    NoBoxes boxes;
    SettingsStore settings;
    SystemClock clock;
    AppContext ctx;
    ctx.boxes = &boxes;
    ctx.settings = &settings;
    ctx.clock = &clock;
    QWidget owner;
    owner.resize(900, 640);
    owner.show();
    if (!QTest::qWaitForWindowExposed(&owner))
        return 1;

    const QByteArray printout = BreathPrintout().setResult("0.35").build();
    QList<double> ms;
    for (int round = 0; round < rounds; ++round) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return 1;
        }
        {
            TTestForm form(&owner, ctx, QStringLiteral("Первое исследование"), QString::fromLocal8Bit(name));
            if (!form.PortOpened())
                return 1;
            form.show();
            if (!QTest::qWaitForWindowExposed(&form))
                return 1;
            auto* result = form.findChild<QLineEdit*>(QStringLiteral("TestResultEdit"));
            QElapsedTimer timer;
            PaintWatch watch;
            watch.clock = &timer;
            result->installEventFilter(&watch);

            for (qsizetype at = 0; at < printout.size() - 1; at += 16) {
                writeAll(master, printout.mid(at, qMin<qsizetype>(16, printout.size() - 1 - at)));
                drain(slave);
            }
            timer.start();
            writeAll(master, printout.right(1));
            while (watch.paintedAt < 0 && timer.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (watch.paintedAt < 0) {
                std::fprintf(stderr, "round %d: the result was not shown within 5 s\n", round + 1);
                return 1;
            }
            ms.append(double(watch.paintedAt) / 1e6);
            form.done(TTestForm::Ok);
        }
        ::close(master);
        ::close(slave);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(q * ms.size()))); };
    std::printf("last byte to result shown, %lld rounds: min %.2f ms, median %.2f ms, 95%% %.2f ms, max %.2f ms\n",
                static_cast<long long>(ms.size()), ms.first(), at(0.5), at(0.95), ms.last());
    return 0;
}
