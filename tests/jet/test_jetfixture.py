#!/usr/bin/env python3
"""The Jet 4 files that the test writer makes, read back by mdbtools (mdb-ver, mdb-tables, mdb-schema,
mdb-export): every value written must come back, so the files can stand in for a clinic's old journal.

Run: python3 test_jetfixture.py [unittest options]; ZELKAVO_JET_ACTS=20000 sets the size of the large
journal (2,000 acts by default).
"""

import datetime
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support", "jet4"))

import jetwriter  # noqa: E402
import journalrows  # noqa: E402
import oldlayout  # noqa: E402

FIELD = "\x1f"
ROW = "\x1e"
NULL = "<NULL>"
DATE_FORMAT = "%Y-%m-%d %H:%M:%S"
EPOCH = datetime.datetime(1899, 12, 30)
SCHEMA_TYPES = {
    "long": "Long Integer",
    "integer": "Integer",
    "byte": "Byte",
    "boolean": "Boolean NOT NULL",
    "datetime": "DateTime",
    "memo": "Memo/Hyperlink (255)",
}


def run(*args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        message = done.stderr.decode("utf-8", "replace")
        raise AssertionError("%s failed (%d): %s" % (" ".join(args), done.returncode, message))
    return done.stdout.decode("utf-8")


def export(path, table):
    """The table as mdb-export gives it: the header and the rows, NULL as None, no quoting."""
    out = run("mdb-export", "-Q", "-d", FIELD, "-R", ROW, "-0", NULL, "-T", DATE_FORMAT, path, table)
    lines = out.split(ROW)
    if lines and lines[-1] == "":
        lines.pop()
    header = lines[0].split(FIELD)
    rows = [[None if v == NULL else v for v in line.split(FIELD)] for line in lines[1:]]
    for row in rows:
        if len(row) != len(header):
            raise AssertionError("row of %s has %d fields for %d columns: %r" % (table, len(row), len(header), row[:3]))
    return header, rows


def shown(type_, value):
    """What mdb-export shows for a value written to a column of this type."""
    if type_ == "boolean":
        return "1" if value else "0"
    if value is None:
        return None
    if type_ == "datetime":
        if isinstance(value, str):
            value = jetwriter.parse_date(value)
        return value.strftime(DATE_FORMAT)
    if type_ in ("text", "memo"):
        # mdbtools hands an empty text over with length 0, like NULL: the two look the same here.
        return value if value != "" else None
    return str(value)


def expected_rows(columns, rows):
    result = []
    for row in rows:
        lowered = {k.lower(): v for k, v in row.items()}
        result.append([shown(type_, lowered.get(name.lower())) for name, type_, _ in columns])
    return result


class JetFixtureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("mdb-ver", "mdb-tables", "mdb-schema", "mdb-export"):
            if shutil.which(tool) is None:
                raise AssertionError("%s is missing: install mdbtools (scripts/install-deps.sh)" % tool)

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="zelkavo-jet-")
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def assertTableEqual(self, path, table, columns, rows):
        header, got = export(path, table)
        self.assertEqual(header, [name for name, _, _ in columns], table)
        want = expected_rows(columns, rows)
        self.assertEqual(len(got), len(want), table)
        for n, (got_row, want_row) in enumerate(zip(got, want)):
            for (name, _, _), g, w in zip(columns, got_row, want_row):
                if g != w:
                    g, w = g or "", w or ""
                    at = next((i for i, (a, b) in enumerate(zip(g, w)) if a != b), min(len(g), len(w)))
                    self.fail("%s row %d column %s: read %d characters, wrote %d, first difference at %d: %r / %r"
                              % (table, n, name, len(g), len(w), at, g[at : at + 40], w[at : at + 40]))

    def test_awkward_values_come_back_with_a_password_set(self):
        rows = journalrows.awkward_rows()
        path = self.path("actsDB.mdb")
        jetwriter.write_old_journal(path, rows, password=oldlayout.PASSWORD)

        self.assertEqual(run("mdb-ver", path).strip(), "JET4")
        self.assertEqual(run("mdb-tables", "-1", path).split("\n")[:-1], list(oldlayout.TABLES))
        self.assertIn("MSysObjects", run("mdb-tables", "-S", "-1", path).split())
        for table, columns in oldlayout.TABLES.items():
            with self.subTest(table=table):
                self.assertTableEqual(path, table, columns, rows[table])
        # The cases the rows are there for did reach the file as meant.
        acts = rows["Acts"]
        self.assertGreater(len(acts[0]["Nerves"].encode("utf-16-le")), jetwriter.LVAL_CHUNK)  # a chain of pages
        self.assertEqual(len(acts[2]["Nerves"].encode("utf-16-le")), jetwriter.MAX_ROW)  # one full page

    def test_schema_lists_every_column_with_its_type_and_length(self):
        path = self.path("schema.mdb")
        jetwriter.write_old_journal(path, {})
        for table, columns in oldlayout.TABLES.items():
            with self.subTest(table=table):
                schema = run("mdb-schema", "-T", table, path)
                body = schema[schema.index("CREATE TABLE [%s]" % table) :]
                body = body[body.index("(") + 1 : body.index(");")]
                got = [tuple(part.strip() for part in line.strip().rstrip(",").split("\t") if part.strip())
                       for line in body.strip().split("\n")]
                want = [("[%s]" % name, "Text (%d)" % length if type_ == "text" else SCHEMA_TYPES[type_])
                        for name, type_, length in columns]
                self.assertEqual(got, want)
                # The key is an autonumber column where the old file has one.
                pg = run("mdb-schema", "-T", table, path, "postgres")
                for name, _, length in columns:
                    if length == oldlayout.AUTO:
                        self.assertIn('"%s"\t\t\tSERIAL' % name.lower(), pg)

    def test_tables_can_be_left_out(self):
        path = self.path("partial.mdb")
        jetwriter.write_old_journal(path, {}, without=("Sample", "Medics"))
        self.assertEqual(run("mdb-tables", "-1", path).split(), ["Acts", "Results", "Setup"])

    def test_every_column_type_at_its_limits(self):
        columns = [
            ("Key", "long", oldlayout.AUTO),
            ("Flag", "boolean", None),
            ("Small", "byte", None),
            ("Short", "integer", None),
            ("Big", "long", None),
            ("When", "datetime", None),
            ("Word", "text", 10),
            ("Note", "memo", None),
        ]
        rows = [
            {"Flag": True, "Small": 255, "Short": 32767, "Big": 2147483647, "When": "2005-01-01 00:00:01",
             "Word": "ёЁ«»\n\r\tабв", "Note": "в строке"},
            {"Flag": False, "Small": 0, "Short": -32768, "Big": -2147483648, "When": "2099-12-31 23:59:59",
             "Word": "ÿ latin-1", "Note": "ÿ" * 1024},
            {"Key": 100, "Flag": False, "Small": None, "Short": None, "Big": -1, "When": None, "Word": None,
             "Note": "ÿ" * 1025},
            {"Flag": True, "Big": 0, "Word": "", "Note": "x" * 5000},
        ]
        path = self.path("types.mdb")
        jetwriter.write_database(path, [(jetwriter.Table("Types", columns), rows)], password="пароль")
        want = [dict(row) for row in rows]
        for n, key in enumerate([1, 2, 100, 101]):
            want[n]["Key"] = key
        self.assertTableEqual(path, "Types", columns, want)

    def test_command_line_writes_a_journal_from_json(self):
        rows = {
            "Acts": [{"ID": 7, "Number": 1, "CreateDate": "2005-02-03 04:05:06", "Patient": "Ёлкин «А»\nБ",
                      "ResultVal": -1}],
            "Setup": [{"ActNumber": 2, "PrintProperty": False, "COMPort": "COM2"}],
        }
        source = self.path("rows.json")
        with open(source, "w", encoding="utf-8") as f:
            json.dump(rows, f, ensure_ascii=False)
        path = self.path("cli.mdb")
        run(sys.executable, jetwriter.__file__, source, path, "--password", oldlayout.PASSWORD, "--without", "Sample")
        self.assertEqual(run("mdb-tables", "-1", path).split(), ["Acts", "Medics", "Results", "Setup"])
        self.assertTableEqual(path, "Acts", oldlayout.ACTS, rows["Acts"])
        self.assertTableEqual(path, "Setup", oldlayout.SETUP, rows["Setup"])
        self.assertTableEqual(path, "Medics", oldlayout.MEDICS, [])

    def test_header_keeps_the_password_masked_by_the_creation_date(self):
        # RC4 itself, on the published test vector.
        self.assertEqual(jetwriter.rc4(b"Key", b"Plaintext").hex(), "bbf316e8d940af0ad3")
        created = datetime.datetime(2006, 7, 8, 9, 10, 11)
        for password in (oldlayout.PASSWORD, "", "пароль"):
            with self.subTest(password=password):
                path = self.path("header.mdb")
                jetwriter.write_old_journal(path, {}, password=password or None, created=created)
                with open(path, "rb") as f:
                    page = f.read(jetwriter.PAGE)
                self.assertEqual(page[0x14], 1)
                area = jetwriter.rc4(bytes([0xC7, 0xDA, 0x39, 0x6B]), page[0x18 : 0x18 + 128])
                at = lambda offset: offset - 0x18  # noqa: E731
                self.assertEqual(struct.unpack_from("<I", area, at(0x3E))[0], 0)  # pages are not encrypted
                days = struct.unpack_from("<d", area, at(0x72))[0]
                self.assertEqual(EPOCH + datetime.timedelta(days=days), created)
                mask = struct.pack("<i", int(days))
                secret = bytes(b ^ mask[i % 4] for i, b in enumerate(area[at(0x42) : at(0x42) + 40]))
                self.assertEqual(secret.decode("utf-16-le").rstrip("\0"), password)
                # mdbtools opens it whatever the password.
                self.assertEqual(run("mdb-tables", "-1", path).split(), list(oldlayout.TABLES))

    def test_files_a_reader_has_to_refuse(self):
        rows = journalrows.awkward_rows()
        # An encrypted journal: mdbtools decrypts it, so every value is still there to compare.
        encrypted = self.path("encrypted.mdb")
        jetwriter.write_old_journal(encrypted, rows, encryption_key=0x1A2B3C4D)
        self.assertEqual(run("mdb-ver", encrypted).strip(), "JET4")
        self.assertTableEqual(encrypted, "Acts", oldlayout.ACTS, rows["Acts"])
        plain = self.path("plain.mdb")
        jetwriter.write_old_journal(plain, rows)
        with open(encrypted, "rb") as f, open(plain, "rb") as g:
            self.assertNotEqual(f.read()[jetwriter.PAGE :], g.read()[jetwriter.PAGE :])
        # The version byte of the Access 2007 format.
        ace = self.path("ace.mdb")
        jetwriter.write_old_journal(ace, rows, version=jetwriter.ACE12)
        self.assertEqual(run("mdb-ver", ace).strip(), "ACE12")

    def test_values_the_layout_cannot_hold_are_refused(self):
        path = self.path("refused.mdb")
        with self.assertRaises(ValueError):
            jetwriter.write_old_journal(path, {"Setup": [{"COMPort": "C" * 51}]})
        with self.assertRaises(KeyError):
            jetwriter.write_old_journal(path, {"Setup": [{"ComPort2": "COM2"}]})

    def test_a_large_journal_comes_back_whole(self):
        count = int(os.environ.get("ZELKAVO_JET_ACTS", "2000"))
        rows = journalrows.awkward_rows()
        rows["Acts"] = journalrows.ordinary_acts(count, long_memo_every=97)
        path = self.path("large.mdb")
        started = time.monotonic()
        pages = jetwriter.write_old_journal(path, rows, password=oldlayout.PASSWORD)
        written = time.monotonic() - started
        started = time.monotonic()
        self.assertTableEqual(path, "Acts", oldlayout.ACTS, rows["Acts"])
        read = time.monotonic() - started
        size = os.path.getsize(path)
        self.assertEqual(size, pages * jetwriter.PAGE)
        sys.stderr.write("\n%d acts: written in %.1f s, %d pages (%.1f MB), read back by mdb-export in %.1f s\n"
                         % (count, written, pages, size / 1e6, read))


if __name__ == "__main__":
    unittest.main()
