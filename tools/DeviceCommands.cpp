/*
 * Serial-line commands for a breath-test device. listen() passes each arrival to a
 * BreathRecordReader and writes one JSON object per line on out for every accepted or rejected
 * printout, and with raw also every arrival in hex. It runs the Qt event loop until the asked
 * count of printouts, a lost line or a stop signal quits it. simulate() builds a printout, checks
 * that it decodes as valid, then writes it to the port in timed chunks.
 */
#include "DeviceCommands.h"

#include "DatabaseCommands.h"

#include "device/BreathDisplay.h"
#include "device/BreathRecordReader.h"
#include "device/SerialLine.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <charconv>
#include <csignal>

namespace DeviceCommands {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}

QString jsonText(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// The value as the shortest text that reads back as the same single-precision number.
QString jsonNumber(float value)
{
    // std::to_chars without a format gives the shortest round-trip form, so 0.1f is written as
    // 0.1, not 0.100000001.
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

QString recordLine(const BreathRecord& r)
{
    const BreathDisplay d = BreathDisplay::of(r);
    // Any unit other than PerMille is written as "mg/L".
    const bool perMille = r.unit == BreathRecord::Unit::PerMille;
    return QStringLiteral("{\"event\":\"record\",\"serial\":") + jsonText(r.serialNumber) + QStringLiteral(",\"time\":")
        + jsonText(r.testTime) + QStringLiteral(",\"resultText\":") + jsonText(r.resultText)
        + QStringLiteral(",\"value\":") + jsonNumber(r.resultValue) + QStringLiteral(",\"unit\":")
        + (perMille ? QStringLiteral("\"permille\"") : QStringLiteral("\"mg/L\""))
        + QStringLiteral(",\"calibrationStamp\":") + jsonText(r.calibrationStamp)
        + QStringLiteral(",\"calibrationDate\":") + jsonText(r.calibrationDate.toString(Qt::ISODate))
        + QStringLiteral(",\"display\":") + jsonText(d.result) + QStringLiteral(",\"accuracy\":") + jsonText(d.accuracy)
        + QLatin1Char('}');
}

} // namespace

void listen(const ListenOptions& options, QTextStream& out, QTextStream& err)
{
    SerialLine line;
    if (!line.open(options.port))
        throw CommandError(line.errorString());
    BreathRecordReader reader;
    int printouts = 0;
    QString failure;

    const auto print = [&out](const QString& jsonLine) {
        out << jsonLine << '\n';
        out.flush();
    };
    QObject::connect(&line, &SerialLine::arrived, [&](const QByteArray& bytes) {
        if (options.count > 0 && printouts >= options.count)
            return; // ending: nothing more after the last printout asked for
        if (options.raw) {
            print(QStringLiteral("{\"event\":\"arrival\",\"bytes\":%1,\"hex\":\"%2\"}")
                      .arg(bytes.size())
                      .arg(QString::fromLatin1(bytes.toHex())));
        }
        const BreathRecordReader::Result result = reader.receive(bytes);
        // Pending means the reader needs more bytes before it can judge the printout, so nothing
        // is printed yet.
        if (result.outcome == BreathRecordReader::Outcome::Pending)
            return;
        print(result.outcome == BreathRecordReader::Outcome::Accepted ? recordLine(result.record)
                                                                      : QStringLiteral("{\"event\":\"rejected\"}"));
        // A count of 0 means no limit. With count 2, the second printout raises printouts to 2 and
        // quits the loop.
        if (options.count > 0 && ++printouts >= options.count)
            QCoreApplication::quit();
    });
    QObject::connect(&line, &SerialLine::lost, [&failure](const QString& error) {
        failure = error;
        QCoreApplication::quit();
    });

    // A signal only sets a flag; the loop looks at it often enough for Ctrl+C to feel immediate.
    stopRequested = 0;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopWatch.start(50);

    err << "Listening on " << options.port << " (1200 baud, 8N1); Ctrl+C ends.\n";
    err.flush();
    QCoreApplication::exec();
    // The handlers go back to the default ones, not to whatever was installed before listen().
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    line.close();
    // The failure is reported only after the line has been closed.
    if (!failure.isEmpty())
        throw CommandError(QStringLiteral("lost %1: %2").arg(options.port, failure));
}

qsizetype simulate(const SimulateOptions& options)
{
    const QByteArray bytes = options.printout.build();
    // The check runs before the port is opened, so a printout the reader would reject is never
    // sent.
    const BreathRecord check = BreathRecordReader::decode(bytes, QDate::currentDate());
    if (!check.isValid())
        throw CommandError(QStringLiteral("these values make a printout the program rejects"));

    SerialLine line;
    if (!line.open(options.port, QIODevice::WriteOnly))
        throw CommandError(line.errorString());
    // A chunk of 0 or less sends everything at once. 100 bytes in chunks of 30 go out as 30, 30,
    // 30 and 10, with the delay between pieces but not before the first.
    const int chunk = options.chunk > 0 ? options.chunk : int(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        if (at > 0 && options.delayMs > 0)
            QThread::msleep(ulong(options.delayMs));
        const QByteArray piece = bytes.mid(at, chunk);
        // At 1200 baud a byte takes about 8 ms: give the line its time and some.
        if (!line.write(piece, 10000 + int(piece.size()) * 10))
            throw CommandError(line.errorString());
    }
    line.close();
    return bytes.size();
}

} // namespace DeviceCommands
