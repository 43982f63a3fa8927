#!/usr/bin/env python3
"""Writes small Microsoft Access (Jet 4) files for tests, from a table layout and rows.

No tool at hand creates Access files, so the tests of the import make their own: this module lays
out the pages as the Jet 4 format keeps them (4 KiB pages, all little-endian):

  page 0  the database header: version byte 1 (Jet 4) at 0x14; the 128 bytes from 0x18 are masked
          with the RC4 stream of the fixed key C7 DA 39 6B. Inside that area: code page (0x3C),
          database key 0 (0x3E, so no page is encrypted), the database password (0x42, 40 bytes of
          UTF-16, each byte also masked with the 4 bytes of the whole-day part of the creation date),
          sort order (0x6E) and the creation date (0x72, a double of days).
  page 1  the global usage map and the usage maps of the tables (rows of a data page; each map is
          "type 0": byte 0, the first page it covers, then one bit per page).
  page 2  the table definition of MSysObjects, the catalog that names every table and its
          definition page; the user tables' definitions follow.
  then    data pages (rows from the end of the page down, offsets after a 14-byte header) and
          long-value pages ("LVAL" in place of the owner) for Memo values that leave the row.

A row: column count, the fixed columns at their offsets, the variable columns one after another,
then the end of the data, the variable columns' offsets in reverse order, their count and the null
mask (bit set = value present; a Yes/No column keeps its value there). A Memo value is a 12-byte
field: length with flags (0x80 the text follows in the row, 0x40 one long-value row, none: a chain
of long-value rows, each starting with the pointer to the next), then the pointer (page << 8 | row).

Texts are UTF-16LE; a text whose characters all lie below U+0100 is written in Jet 4's compressed
form (FF FE, then one byte a character), as Access does.

Command line: python3 jetwriter.py rows.json out.mdb [--password PW] [--without TABLE ...]
writes an old-layout journal; rows.json maps table names to lists of rows (objects of column: value,
dates as "YYYY-MM-DD HH:MM:SS"); tables not named there are written empty.
"""

import argparse
import datetime
import json
import os
import struct
import sys

PAGE = 4096
DATA_HEADER = 14  # page type, 1, free space, owner, 4 unknown bytes, row count
MAX_ROW = PAGE - DATA_HEADER - 2
LVAL_CHUNK = PAGE - DATA_HEADER - 2 - 4  # room for one piece of a chained long value
INLINE_MEMO_MAX = 256  # bytes of a Memo kept inside its row while the row has room
EPOCH = datetime.datetime(1899, 12, 30)

TYPE_CODES = {
    "boolean": 0x01,
    "byte": 0x02,
    "integer": 0x03,
    "long": 0x04,
    "datetime": 0x08,
    "text": 0x0A,
    "ole": 0x0B,
    "memo": 0x0C,
}
FIXED_SIZES = {"boolean": 0, "byte": 1, "integer": 2, "long": 4, "datetime": 8}
FIXED_FORMATS = {"byte": "<B", "integer": "<h", "long": "<i", "datetime": "<d"}

JET4 = 0x01
ACE12 = 0x02
HEADER_KEY = bytes([0xC7, 0xDA, 0x39, 0x6B])
GENERAL_SORT = 0x0409
CODE_PAGE = 1251
SYSTEM_FLAGS = -0x7FFFFFFE  # 0x80000002 as a signed 32-bit number


class Column:
    """One column: name, type (see TYPE_CODES), text length in characters, autonumber."""

    def __init__(self, name, type_, length=None, autonumber=False):
        if type_ not in TYPE_CODES:
            raise ValueError("unknown column type %r" % type_)
        self.name = name
        self.type = type_
        self.length = length
        self.autonumber = autonumber
        self.fixed = type_ in FIXED_SIZES

    @classmethod
    def from_tuple(cls, entry):
        name, type_, length = entry
        if length == "auto":
            return cls(name, type_, None, True)
        return cls(name, type_, length)


class Table:
    """A table: its name and columns; rows are given to write_database beside it."""

    def __init__(self, name, columns, system=False):
        self.name = name
        self.columns = [c if isinstance(c, Column) else Column.from_tuple(c) for c in columns]
        self.system = system
        fixed_offset = 0
        var_index = 0
        for number, column in enumerate(self.columns):
            column.number = number
            if column.fixed:
                column.fixed_offset = fixed_offset
                column.var_index = 0
                fixed_offset += FIXED_SIZES[column.type]
            else:
                column.fixed_offset = 0
                column.var_index = var_index
                var_index += 1
        self.fixed_size = fixed_offset
        self.var_count = var_index

    def column(self, name):
        for column in self.columns:
            if column.name.lower() == name.lower():
                return column
        raise KeyError("table %s has no column %s" % (self.name, name))


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) & 0xFF
        state[i], state[j] = state[j], state[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + state[i]) & 0xFF
        state[i], state[j] = state[j], state[i]
        out[n] = byte ^ state[(state[i] + state[j]) & 0xFF]
    return bytes(out)


def jet_date(value):
    """Days since 1899-12-30 as Jet keeps a date/time, from a datetime, date or text."""
    if isinstance(value, str):
        value = parse_date(value)
    if isinstance(value, datetime.date) and not isinstance(value, datetime.datetime):
        value = datetime.datetime(value.year, value.month, value.day)
    delta = value - EPOCH
    return delta.days + (delta.seconds + delta.microseconds / 1e6) / 86400.0


def parse_date(text):
    for form in ("%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, form)
        except ValueError:
            pass
    raise ValueError("not a date: %r" % text)


def encode_text(text, compress, memo=False):
    if text == "":
        return b""
    if compress and all(0 < ord(c) < 0x100 for c in text) and (not memo or len(text) <= 1024):
        return b"\xff\xfe" + text.encode("latin-1")
    return text.encode("utf-16-le")


class _Pages:
    """The file as a list of pages, and the long-value pages filled as rows arrive."""

    def __init__(self):
        self.pages = []
        self.lval_page = None
        self.lval_pages = []

    def new(self):
        self.pages.append(None)
        return len(self.pages) - 1

    def put(self, number, data):
        assert len(data) == PAGE, (number, len(data))
        self.pages[number] = bytes(data)

    def add_lval_row(self, data):
        """Places one long-value row and returns its pointer (page << 8 | row)."""
        if self.lval_page is None or not self.lval_page.fits(len(data)):
            self.lval_page = _DataPage(self.new(), b"LVAL")
            self.lval_pages.append(self.lval_page)
        return self.lval_page.add(data)


class _DataPage:
    def __init__(self, number, owner):
        self.number = number
        self.owner = owner  # four bytes: the table definition page, or b"LVAL"
        self.rows = []
        self.used = DATA_HEADER

    def fits(self, size):
        return self.used + 2 + size <= PAGE and len(self.rows) < 255

    def add(self, data):
        assert self.fits(len(data))
        self.rows.append(bytes(data))
        self.used += 2 + len(data)
        return (self.number << 8) | (len(self.rows) - 1)

    def build(self):
        page = bytearray(PAGE)
        page[0] = 0x01
        page[1] = 0x01
        struct.pack_into("<H", page, 2, PAGE - self.used)
        page[4:8] = self.owner
        struct.pack_into("<H", page, 12, len(self.rows))
        end = PAGE
        for n, row in enumerate(self.rows):
            start = end - len(row)
            page[start:end] = row
            struct.pack_into("<H", page, DATA_HEADER + 2 * n, start)
            end = start
        return page


class _RowWriter:
    def __init__(self, table, pages, compress):
        self.table = table
        self.pages = pages
        self.compress = compress

    def values(self, row):
        if isinstance(row, dict):
            lowered = {k.lower(): v for k, v in row.items()}
            unknown = set(lowered) - {c.name.lower() for c in self.table.columns}
            if unknown:
                raise KeyError("table %s has no column(s) %s" % (self.table.name, ", ".join(sorted(unknown))))
            return [lowered.get(c.name.lower()) for c in self.table.columns]
        values = list(row)
        if len(values) != len(self.table.columns):
            raise ValueError(
                "row of %s has %d values for %d columns" % (self.table.name, len(values), len(self.table.columns))
            )
        return values

    def build(self, row):
        values = self.values(row)
        inline_limit = INLINE_MEMO_MAX
        while True:
            data = self._build(values, inline_limit)
            if len(data) <= MAX_ROW:
                return data
            if inline_limit == 0:
                raise ValueError("a row of %s takes %d bytes, more than a page holds" % (self.table.name, len(data)))
            inline_limit = 0

    def _memo_field(self, encoded, inline_limit):
        if len(encoded) <= inline_limit:
            return struct.pack("<I", len(encoded) | 0x80000000) + b"\0" * 8 + encoded
        if len(encoded) <= MAX_ROW:
            pointer = self.pages.add_lval_row(encoded)
            return struct.pack("<II", len(encoded) | 0x40000000, pointer) + b"\0" * 4
        # A chain: the last piece first, so each piece knows the pointer to the next.
        pieces = [encoded[i : i + LVAL_CHUNK] for i in range(0, len(encoded), LVAL_CHUNK)]
        pointer = 0
        for piece in reversed(pieces):
            pointer = self.pages.add_lval_row(struct.pack("<I", pointer) + piece)
        return struct.pack("<II", len(encoded), pointer) + b"\0" * 4

    def _build(self, values, inline_limit):
        table = self.table
        present = [False] * len(table.columns)
        fixed = bytearray(table.fixed_size)
        var_data = [None] * table.var_count
        for column, value in zip(table.columns, values):
            if column.type == "boolean":
                present[column.number] = bool(value)
                continue
            if value is None:
                continue
            present[column.number] = True
            if column.fixed:
                if column.type == "datetime":
                    value = jet_date(value)
                elif isinstance(value, bool) or not isinstance(value, int):
                    raise ValueError("%s.%s takes a whole number, not %r" % (table.name, column.name, value))
                struct.pack_into(FIXED_FORMATS[column.type], fixed, column.fixed_offset, value)
                continue
            if not isinstance(value, str):
                raise ValueError("%s.%s takes a text, not %r" % (table.name, column.name, value))
            if column.type == "text":
                if column.length is not None and len(value) > column.length:
                    raise ValueError(
                        "%s.%s holds %d characters, %r... has %d"
                        % (table.name, column.name, column.length, value[:20], len(value))
                    )
                var_data[column.var_index] = encode_text(value, self.compress)
            else:
                encoded = encode_text(value, self.compress, memo=True)
                var_data[column.var_index] = self._memo_field(encoded, inline_limit)

        row = bytearray(struct.pack("<H", len(table.columns)))
        row += fixed
        offsets = []
        for data in var_data:
            offsets.append(len(row))
            if data is not None:
                row += data
        end_of_data = len(row)
        if table.var_count:
            row += struct.pack("<H", end_of_data)
            for offset in reversed(offsets):
                row += struct.pack("<H", offset)
            row += struct.pack("<H", table.var_count)
        mask = bytearray((len(table.columns) + 7) // 8)
        for number, is_present in enumerate(present):
            if is_present:
                mask[number // 8] |= 1 << (number % 8)
        row += mask
        return row


def _usage_map(pages, minimum_bytes=64):
    """An inline (type 0) usage map of the given page numbers."""
    first = min(pages) if pages else 0
    last = max(pages) if pages else 0
    bitmap = bytearray(max(minimum_bytes, (last - first) // 8 + 1))
    for page in pages:
        bitmap[(page - first) // 8] |= 1 << ((page - first) % 8)
    return b"\x00" + struct.pack("<I", first) + bitmap


def _table_definition(table, row_count, next_autonumber, usage_pointer, free_pointer):
    page = bytearray(PAGE)
    page[0] = 0x02
    page[1] = 0x01
    struct.pack_into("<I", page, 4, 0)  # no continuation page
    struct.pack_into("<I", page, 16, row_count)
    struct.pack_into("<I", page, 20, next_autonumber)
    page[24] = 0x01 if next_autonumber else 0x00
    page[40] = 0x53 if table.system else 0x4E
    struct.pack_into("<H", page, 41, len(table.columns))  # columns a row may have
    struct.pack_into("<H", page, 43, table.var_count)
    struct.pack_into("<H", page, 45, len(table.columns))
    struct.pack_into("<I", page, 47, 0)  # logical indexes
    struct.pack_into("<I", page, 51, 0)  # index entries
    struct.pack_into("<I", page, 55, usage_pointer)
    struct.pack_into("<I", page, 59, free_pointer)
    pos = 63
    for column in table.columns:
        entry = bytearray(25)
        entry[0] = TYPE_CODES[column.type]
        struct.pack_into("<H", entry, 5, column.number)
        struct.pack_into("<H", entry, 7, column.var_index)
        struct.pack_into("<H", entry, 9, column.number)
        if column.type in ("text", "memo"):
            struct.pack_into("<H", entry, 11, GENERAL_SORT)
            entry[16] = 0x01  # compressed unicode allowed
        flags = 0x02
        if column.fixed:
            flags |= 0x01
        if column.autonumber:
            flags |= 0x04
        entry[15] = flags
        struct.pack_into("<H", entry, 21, column.fixed_offset)
        if column.type == "text":
            size = 2 * (column.length or 255)
        else:
            size = FIXED_SIZES.get(column.type, 0)
        struct.pack_into("<H", entry, 23, size)
        page[pos : pos + 25] = entry
        pos += 25
    for column in table.columns:
        name = column.name.encode("utf-16-le")
        struct.pack_into("<H", page, pos, len(name))
        page[pos + 2 : pos + 2 + len(name)] = name
        pos += 2 + len(name)
    struct.pack_into("<H", page, pos, 0xFFFF)  # no long-value usage maps of columns
    pos += 2
    if pos > PAGE:
        raise ValueError("the definition of %s does not fit one page" % table.name)
    struct.pack_into("<H", page, 2, PAGE - pos)
    struct.pack_into("<I", page, 8, pos)
    return page


def _header(password, created, version, key):
    page = bytearray(PAGE)
    page[0:4] = b"\x00\x01\x00\x00"
    page[4:20] = b"Standard Jet DB\x00" if version == JET4 else b"Standard ACE DB\x00"
    struct.pack_into("<I", page, 0x14, version)
    area = bytearray(128)  # page bytes 0x18 .. 0x97
    struct.pack_into("<H", area, 0x3C - 0x18, CODE_PAGE)
    struct.pack_into("<I", area, 0x3E - 0x18, key)  # database key; 0: the pages are not encrypted
    date = jet_date(created)
    date_mask = struct.pack("<i", int(date))
    secret = (password or "").encode("utf-16-le")
    if len(secret) > 40:
        raise ValueError("a Jet 4 password has at most 20 characters")
    secret = secret.ljust(40, b"\0")
    masked = bytes(b ^ date_mask[i % 4] for i, b in enumerate(secret))
    area[0x42 - 0x18 : 0x42 - 0x18 + 40] = masked
    struct.pack_into("<H", area, 0x6E - 0x18, GENERAL_SORT)
    struct.pack_into("<d", area, 0x72 - 0x18, date)
    page[0x18 : 0x18 + 128] = rc4(HEADER_KEY, bytes(area))
    return page


MSYS_OBJECTS = Table(
    "MSysObjects",
    [
        ("Id", "long", None),
        ("ParentId", "long", None),
        ("Name", "text", 128),
        ("Type", "integer", None),
        ("DateCreate", "datetime", None),
        ("DateUpdate", "datetime", None),
        ("Flags", "long", None),
        ("LvProp", "ole", None),
    ],
    system=True,
)
TABLES_CONTAINER = 0x0F000001


def write_database(path, tables, password=None, created=None, compress=True, version=None, encryption_key=0):
    """Writes a Jet 4 file at path.

    tables: a list of (Table, rows); each row is a dict of column name -> value (a missing column is
    NULL) or a sequence with one value per column. Values: int for long/integer/byte, bool for
    boolean, datetime/date or "YYYY-MM-DD HH:MM:SS" for datetime, str for text and memo, None for NULL.
    An autonumber column without a value takes the next number. Returns the number of pages.

    For files a reader has to refuse: version puts another engine's version byte in the header
    (ACE12, the Access 2007 format, with its header text); encryption_key (non-zero) stores that
    database key and encrypts every page after the first with RC4, keyed by the key XOR the page number.
    """
    created = created or datetime.datetime(2005, 3, 14, 9, 26, 53)
    pages = _Pages()
    header_page = pages.new()
    maps_page = pages.new()
    catalog_page = pages.new()
    definition_pages = [pages.new() for _ in tables]

    written = []  # (table, definition page, data pages, row count, next autonumber)
    for (table, rows), definition_page in zip(tables, definition_pages):
        writer = _RowWriter(table, pages, compress)
        data_pages = []
        owner = struct.pack("<I", definition_page)
        autonumber = next((c for c in table.columns if c.autonumber), None)
        next_id = 1
        count = 0
        for row in rows:
            if autonumber is not None:
                values = writer.values(row)
                if values[autonumber.number] is None:
                    values[autonumber.number] = next_id
                next_id = max(next_id, values[autonumber.number] + 1)
                row = values
            data = writer.build(row)
            if not data_pages or not data_pages[-1].fits(len(data)):
                data_pages.append(_DataPage(pages.new(), owner))
            data_pages[-1].add(data)
            count += 1
        written.append((table, definition_page, data_pages, count, next_id if autonumber is not None else 0))

    catalog_rows = [
        {"Id": catalog_page, "ParentId": TABLES_CONTAINER, "Name": "MSysObjects", "Type": 1,
         "DateCreate": created, "DateUpdate": created, "Flags": SYSTEM_FLAGS},
        {"Id": TABLES_CONTAINER, "ParentId": 0x0F000000, "Name": "Tables", "Type": 3,
         "DateCreate": created, "DateUpdate": created, "Flags": 0},
    ]
    for table, definition_page, _, _, _ in written:
        catalog_rows.append({"Id": definition_page, "ParentId": TABLES_CONTAINER, "Name": table.name, "Type": 1,
                             "DateCreate": created, "DateUpdate": created,
                             "Flags": SYSTEM_FLAGS if table.system else 0})
    catalog_writer = _RowWriter(MSYS_OBJECTS, pages, compress)
    catalog_data = [_DataPage(pages.new(), struct.pack("<I", catalog_page))]
    for row in catalog_rows:
        data = catalog_writer.build(row)
        if not catalog_data[-1].fits(len(data)):
            catalog_data.append(_DataPage(pages.new(), struct.pack("<I", catalog_page)))
        catalog_data[-1].add(data)
    written.insert(0, (MSYS_OBJECTS, catalog_page, catalog_data, len(catalog_rows), 0))

    # Usage maps: the global one first, then each table's pages and its (empty) free-space map.
    map_rows = []
    for table, _, data_pages, _, _ in written:
        map_rows.append(_usage_map([p.number for p in data_pages]))
        first = data_pages[0].number if data_pages else 0
        map_rows.append(b"\x00" + struct.pack("<I", first) + bytes(64))  # no page has room to spare
    map_pages = [_DataPage(maps_page, b"\0\0\0\0")]
    # Room for the global map, which covers every page of the file, the map pages included.
    estimate = len(pages.pages) + 1 + sum(len(r) + 2 for r in map_rows) // (PAGE - DATA_HEADER) + 1
    global_bytes = max(64, estimate // 8 + 2)
    pointers = []
    map_pages[0].add(bytes(5 + global_bytes))  # placeholder, filled in below
    for row in map_rows:
        if not map_pages[-1].fits(len(row)):
            map_pages.append(_DataPage(pages.new(), b"\0\0\0\0"))
        pointers.append(map_pages[-1].add(row))
    total = len(pages.pages)
    if total > global_bytes * 8:
        raise AssertionError("global usage map too small")
    map_pages[0].rows[0] = _usage_map(list(range(total)), minimum_bytes=global_bytes)[: 5 + global_bytes]

    for n, (table, definition_page, data_pages, count, next_id) in enumerate(written):
        definition = _table_definition(table, count, next_id, pointers[2 * n], pointers[2 * n + 1])
        pages.put(definition_page, definition)
        for data_page in data_pages:
            pages.put(data_page.number, data_page.build())
    for lval_page in pages.lval_pages:
        pages.put(lval_page.number, lval_page.build())
    for map_page in map_pages:
        pages.put(map_page.number, map_page.build())
    pages.put(header_page, _header(password, created, version if version is not None else JET4, encryption_key))

    missing = [n for n, p in enumerate(pages.pages) if p is None]
    assert not missing, missing
    with open(path, "wb") as out:
        for number, page in enumerate(pages.pages):
            if number and encryption_key:
                page = rc4(struct.pack("<I", encryption_key ^ number), page)
            out.write(page)
    return total


def old_layout_tables(rows_by_table, without=()):
    """The tables of an old journal with the given rows, in the order the old file lists them."""
    here = os.path.dirname(os.path.abspath(__file__))
    if here not in sys.path:
        sys.path.insert(0, here)
    import oldlayout

    result = []
    for name, columns in oldlayout.TABLES.items():
        if name in without:
            continue
        table = Table(name, columns)
        rows = rows_by_table.get(name, [])
        result.append((table, rows))
    unknown = set(rows_by_table) - set(oldlayout.TABLES)
    if unknown:
        raise KeyError("no such table in the old layout: %s" % ", ".join(sorted(unknown)))
    return result


def write_old_journal(path, rows_by_table, password=None, without=(), created=None, **options):
    """Writes an old-layout journal (Acts, Medics, Results, Setup, Sample) with the given rows.

    options go to write_database (version, encryption_key, compress)."""
    tables = old_layout_tables(rows_by_table, without)
    return write_database(path, tables, password=password, created=created, **options)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Writes an old-layout journal (Access, Jet 4) from rows in JSON.")
    parser.add_argument("rows", help="JSON file: {table: [{column: value, ...}, ...]}")
    parser.add_argument("output", help="the .mdb file to write")
    parser.add_argument("--password", default=None, help="database password (at most 20 characters)")
    parser.add_argument("--without", action="append", default=[], help="leave this table out (may repeat)")
    args = parser.parse_args(argv)
    with open(args.rows, encoding="utf-8") as f:
        rows = json.load(f)
    write_old_journal(args.output, rows, password=args.password, without=args.without)
    return 0


if __name__ == "__main__":
    sys.exit(main())
