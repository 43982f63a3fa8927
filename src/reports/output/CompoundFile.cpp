/*
 * Builds a version 3 compound file around one stream. compoundFrame fixes every sector number and
 * returns the 512-byte header as head, and the directory, allocation table and DIFAT sectors as
 * tail. compoundFile, or a caller that writes the stream itself, puts head, stream, padding zeros
 * and tail one after another. The stream takes sectors 0 onward, followed by one directory sector,
 * the table and the DIFAT sectors, so tail's byte order must match those numbers.
 */
#include "CompoundFile.h"

#include <QtEndian>

#include <vector>

namespace Reports {

namespace {

constexpr int SectorSize = 512;
constexpr int IdsPerSector = SectorSize / 4;
constexpr int HeaderDifatEntries = 109;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int MiniStreamCutoff = 4096;

void put16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    if (type == 0) {
        put32(e, 0x44, NoStream);
        put32(e, 0x48, NoStream);
        put32(e, 0x4C, NoStream);
        return e;
    }
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(e, i * 2, n.at(i).unicode());
    // The length in bytes counts a terminating zero character: a name of 8 characters gives 18.
    // Cutting at 31 characters leaves the terminator room in the 64-byte name field.
    put16(e, 0x40, quint16((n.size() + 1) * 2));
    e[0x42] = char(type);
    e[0x43] = 1; // black
    put32(e, 0x44, NoStream);
    put32(e, 0x48, NoStream);
    put32(e, 0x4C, child);
    put32(e, 0x74, start);
    put32(e, 0x78, size);
    return e;
}

} // namespace

QByteArray compoundFile(const QString& streamName, const QByteArray& stream)
{
    const CompoundFrame frame = compoundFrame(streamName, stream.size());
    QByteArray out;
    out.reserve(int(frame.head.size() + stream.size() + frame.padding + frame.tail.size()));
    out += frame.head;
    out += stream;
    out.append(QByteArray(int(frame.padding), '\0'));
    out += frame.tail;
    return out;
}

CompoundFrame compoundFrame(const QString& streamName, qint64 streamSize)
{
    // Shorter streams are stretched to the cutoff so they stay in ordinary sectors: 100 bytes take
    // 8 sectors with 3996 padding bytes; 10000 bytes take 20 sectors with 240.
    const qint64 padded = qMax<qint64>(streamSize, MiniStreamCutoff);
    const quint32 dataSectors = quint32((padded + SectorSize - 1) / SectorSize);
    CompoundFrame frame;
    frame.padding = qint64(dataSectors) * SectorSize - streamSize;
    // Sectors: the stream, one directory sector, the allocation table, then the DIFAT sectors.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // The table must also list its own sectors and the DIFAT ones, so its size is repeated until
    // it stops growing: 200 data sectors make 202 with one table sector, needing 2; with 2 the
    // total is 203, still needing 2, and the loop stops.
    for (;;) {
        // Each DIFAT sector lists 127 table sectors and links the next in its last slot; those
        // past the header's 109 are counted by ceiling division.
        difatSectors = fatSectors > HeaderDifatEntries
            ? (fatSectors - HeaderDifatEntries + IdsPerSector - 2) / (IdsPerSector - 1)
            : 0;
        const quint32 total = dataSectors + 1 + fatSectors + difatSectors;
        const quint32 needed = (total + IdsPerSector - 1) / IdsPerSector;
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }
    const quint32 dirSector = dataSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * IdsPerSector, FreeSect);
    for (quint32 i = 0; i < dataSectors; ++i)
        fat[i] = i + 1 < dataSectors ? i + 1 : EndOfChain;
    fat[dirSector] = EndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = FatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifSect;

    QByteArray header(SectorSize, '\0');
    static const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    for (int i = 0; i < 8; ++i)
        header[i] = char(signature[i]);
    put16(header, 0x18, 0x003E); // minor version
    put16(header, 0x1A, 0x0003); // major version 3
    put16(header, 0x1C, 0xFFFE); // little-endian
    put16(header, 0x1E, 9); // 512-byte sectors
    put16(header, 0x20, 6); // 64-byte mini sectors
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, dirSector);
    put32(header, 0x38, MiniStreamCutoff);
    put32(header, 0x3C, EndOfChain); // no mini allocation table
    put32(header, 0x40, 0);
    put32(header, 0x44, difatSectors ? firstDifat : EndOfChain);
    put32(header, 0x48, difatSectors);
    for (quint32 i = 0; i < HeaderDifatEntries; ++i)
        put32(header, 0x4C + int(i) * 4, i < fatSectors ? firstFat + i : FreeSect);

    QByteArray directory;
    // The root's child is entry 1, the stream; a start of EndOfChain and size 0 give it no mini
    // stream. Two unused entries fill the rest of the 512-byte directory sector.
    directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    directory += directoryEntry(streamName, 2, NoStream, 0, 0);
    directory += directoryEntry(QString(), 0, 0, 0, 0);
    directory += directoryEntry(QString(), 0, 0, 0, 0);
    // The stream's size is its own, without the padding of its last sector.
    put32(directory, 128 + 0x78, quint32(padded));

    QByteArray fatBytes(int(fat.size()) * 4, '\0');
    for (size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, int(i) * 4, fat[i]);

    QByteArray difat(int(difatSectors) * SectorSize, '\0');
    quint32 next = HeaderDifatEntries;
    // These continue the header's list from index 109; slot 127 of each links the next DIFAT
    // sector or ends the chain.
    for (quint32 s = 0; s < difatSectors; ++s) {
        const int base = int(s) * SectorSize;
        for (int i = 0; i < IdsPerSector - 1; ++i, ++next)
            put32(difat, base + i * 4, next < fatSectors ? firstFat + next : FreeSect);
        put32(difat, base + (IdsPerSector - 1) * 4, s + 1 < difatSectors ? firstDifat + s + 1 : EndOfChain);
    }

    frame.head = header;
    // Sector numbers follow this order: the directory at dirSector, then firstFat, then
    // firstDifat.
    frame.tail = directory + fatBytes + difat;
    return frame;
}

} // namespace Reports
