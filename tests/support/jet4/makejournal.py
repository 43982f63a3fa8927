#!/usr/bin/env python3
"""Writes an old journal (Access, Jet 4) for the tests of the import, from the rows journalrows.py makes.

python3 makejournal.py OUT.mdb [--awkward] [--acts N] [--password] [--without TABLE] [--ace12] [--key K]
    [--drop-column TABLE.COLUMN]

--awkward puts in the rows of every hard case (awkward_rows); --acts N adds N ordinary acts after them
(IDs going on past the awkward ones, a Memo over 4,000 characters every 97th act); --password sets the
password the previous program used; --without leaves a table out; --ace12 writes an Access 2007 header;
--key codes the pages with that key; --drop-column leaves a column out of a table.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import jetwriter  # noqa: E402
import journalrows  # noqa: E402
import oldlayout  # noqa: E402


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--awkward", action="store_true")
    parser.add_argument("--acts", type=int, default=0)
    parser.add_argument("--password", action="store_true")
    parser.add_argument("--without", action="append", default=[])
    parser.add_argument("--ace12", action="store_true")
    parser.add_argument("--key", type=int, default=0)
    parser.add_argument("--drop-column", action="append", default=[], help="TABLE.COLUMN left out of the layout")
    args = parser.parse_args(argv)

    rows = journalrows.awkward_rows() if args.awkward else {name: [] for name in oldlayout.TABLES}
    if args.acts:
        first = max([r["ID"] for r in rows["Acts"] if r["ID"] < 1000000] or [0]) + 100
        acts = journalrows.ordinary_acts(args.acts, first_id=first, long_memo_every=97)
        # The awkward act with the largest ID stays last, as the highest ID of the table.
        rows["Acts"] = [r for r in rows["Acts"] if r["ID"] < 1000000] + acts + [
            r for r in rows["Acts"] if r["ID"] >= 1000000
        ]
    for table in args.without:
        rows.pop(table, None)
    options = {}
    if args.ace12:
        options["version"] = jetwriter.ACE12
    if args.key:
        options["encryption_key"] = args.key
    tables = jetwriter.old_layout_tables(rows, without=tuple(args.without))
    for dropped in args.drop_column:
        table_name, column_name = dropped.split(".")
        for n, (table, table_rows) in enumerate(tables):
            if table.name == table_name:
                columns = [c for c in oldlayout.TABLES[table_name] if c[0] != column_name]
                kept = [{k: v for k, v in r.items() if k != column_name} for r in table_rows]
                tables[n] = (jetwriter.Table(table_name, columns), kept)
    jetwriter.write_database(
        args.output, tables, password=oldlayout.PASSWORD if args.password else None, **options
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
