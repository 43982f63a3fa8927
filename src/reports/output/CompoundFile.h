#pragma once

#include <QByteArray>
#include <QString>

namespace Reports {

// An OLE compound file (version 3, 512-byte sectors) holding one stream under the root storage: the
// container of Excel 97-2003 workbooks. Streams shorter than 4096 bytes are padded to that size so that
// they live in ordinary sectors (readers ignore what follows the stream's last record). The allocation
// table grows over as many sectors as it needs, with extra DIFAT sectors beyond 109 of them.
QByteArray compoundFile(const QString& streamName, const QByteArray& stream);

// The same file around a stream of streamSize bytes written by the caller: head, then the stream, then
// padding zero bytes, then tail.
struct CompoundFrame
{
    QByteArray head;
    qint64 padding = 0;
    QByteArray tail;
};
CompoundFrame compoundFrame(const QString& streamName, qint64 streamSize);

} // namespace Reports
