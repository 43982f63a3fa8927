"""Rows of an old journal for tests: a set of awkward cases and any number of ordinary acts.

The values are plain Python: int, bool, datetime, str, None. Every run with the same arguments gives
the same rows, so a test can write them to a file and compare what a reader gets back with them.
"""

import datetime
import random

import oldlayout

PHRASES = [
    "без особенностей",
    "Ёлкин Пётр Семёнович",
    "ул. Ленина, д. 5, кв. 12",
    "паспорт 45 06 № 123456",
    "протокол «о направлении» № 77",
    "жалоб не предъявляет",
    "ориентирован верно",
    "походка шаткая",
    "неустойчив в позе Ромберга",
    "пальценосовую пробу выполняет с промахиванием",
    "нистагм горизонтальный",
    "зрачки расширены, реакция на свет вялая",
    "речь смазанная",
    "вчера вечером пиво 0,5 л",
    "Lion Alcolmeter SD-400, № 064543D, 0,25 мг/л",
    "установлено состояние опьянения",
    "COM1",
]

CONCLUSIONS = [
    (0, "Трезв"),
    (1, "Установлено состояние опьянения"),
    (2, "От медицинского освидетельствования отказался"),
]


def text_columns(table):
    return [(name, type_, length) for name, type_, length in oldlayout.TABLES[table] if type_ in ("text", "memo")]


def ordinary_acts(count, seed=17, first_id=1, long_memo_every=0):
    """count acts with varied Cyrillic texts, line breaks, NULLs and empty texts, gaps in IDs."""
    rng = random.Random(seed)
    acts = []
    act_id = first_id
    moment = datetime.datetime(2005, 1, 3, 8, 0, 0)
    for n in range(count):
        act_id += 1 if rng.random() < 0.9 else rng.randint(2, 40)
        moment += datetime.timedelta(seconds=rng.randint(600, 40000))
        row = {
            "ID": act_id,
            "Number": n + 1,
            "CreateDate": moment,
            "EndTime": moment + datetime.timedelta(seconds=rng.randint(300, 5000)) if rng.random() < 0.95 else None,
            "ResultVal": rng.choice([-1, 0, 1, 2]),
        }
        for name, type_, length in text_columns("Acts"):
            pick = rng.random()
            if pick < 0.08:
                value = None
            elif pick < 0.12:
                value = ""
            else:
                value = rng.choice(PHRASES)
                if rng.random() < 0.15:
                    value += "\n" + rng.choice(PHRASES)
            if value and length is not None:
                value = value[:length]
            row[name] = value
        if long_memo_every and n % long_memo_every == 0:
            row["OtherResult"] = long_text(4100 + n % 700, rng)
        acts.append(row)
    return acts


def long_text(length, rng=None):
    """A Cyrillic text of exactly length characters with line breaks, «» and ё."""
    rng = rng or random.Random(length)
    parts = []
    size = 0
    while size < length:
        piece = rng.choice(PHRASES) + rng.choice([" ", "\n", "\r\n", "; "])
        parts.append(piece)
        size += len(piece)
    return "".join(parts)[:length]


def awkward_rows():
    """One row of every case a reader of the old journal has to get right, for all five tables."""
    memo_4500 = long_text(4500)
    acts = [
        {
            "ID": 1,
            "Number": 2147483647,
            "CreateDate": datetime.datetime(2005, 1, 1, 0, 0, 0),
            "EndTime": datetime.datetime(2005, 1, 1, 23, 59, 59),
            "Patient": "Ёжиков Семён «Младший»",
            "Birthday": "1970",
            "HomeAddress": "г. Орёл,\nул. Мира, 1",
            "Reason": "",
            "Appearance": None,
            "Nerves": memo_4500,
            "OtherResult": long_text(1900),
            "FirstResult": "Первое: 0,00 мг/л\r\nв 10:15",
            "SecondResult": "",
            "Result": "Трезв",
            "ResultVal": 0,
        },
        {
            "ID": 2,
            "Number": -2147483648,
            "CreateDate": datetime.datetime(2005, 6, 30, 12, 34, 56),
            "EndTime": None,
            "Patient": "Latin only, compressed: Smith",
            "Result": None,
            "ResultVal": -1,
        },
        {
            "ID": 40,
            "Number": 0,
            "CreateDate": datetime.datetime(2024, 2, 29, 17, 0, 1),
            "EndTime": datetime.datetime(2024, 3, 1, 0, 0, 0),
            "Patient": "Я" * 255,
            "Birthday": "ё" * 50,
            "Nerves": "Ё" * 2040,
            "Result": "Отказ",
            "ResultVal": 2,
        },
        {
            "ID": 2147483647,
            "Number": 7,
            "CreateDate": datetime.datetime(2012, 12, 31, 23, 59, 59),
            "Patient": "Последний ID",
            "ResultVal": 1,
        },
    ]
    medics = [
        {"ID": 3, "Name": "Петрова Алёна Викторовна", "Position": "врач", "Speciality": "психиатр-нарколог",
         "OutDocument": "ГБУЗ «Наркологический диспансер»", "OutDocumentDate": datetime.datetime(2005, 4, 1)},
        {"ID": 9, "Name": "Сидоров И. И.", "Position": "фельдшер", "Speciality": "", "OutDocument": None,
         "OutDocumentDate": None},
    ]
    results = [{"ID": 10 + n, "ResultText": text, "ResultVal": value} for n, (value, text) in enumerate(CONCLUSIONS)]
    results.append({"ID": 20, "ResultText": "Не завершено", "ResultVal": -1})
    setup = [
        {"ActNumber": 1025, "Name": "ГБУЗ «Областной наркологический диспансер»", "Place": "Кабинет № 3",
         "Address": "г. Курск,\nул. Садовая, 4", "License": "ЛО-46-01-001234 от 12.03.2004", "AfterSave": 2,
         "AutoFloatTime": 15, "ReportName": "Акт", "Copies": 4, "PrintProperty": True, "AfterExport": 1,
         "ViewingPeriod": 5, "DefaultMedic": -1, "PrinterIndex": 0, "COMPort": "COM1"},
    ]
    sample = [
        {"ID": 1, "Number": 1, "CreateDate": datetime.datetime(2005, 1, 1, 9, 0, 0), "Patient": "Образец Иван",
         "Result": "Трезв", "ResultVal": 0},
        {"ID": 5, "Number": 2, "CreateDate": datetime.datetime(2005, 1, 2, 9, 0, 0), "Patient": "Образец «Пётр»",
         "Result": "", "ResultVal": -1},
    ]
    return {"Acts": acts, "Medics": medics, "Results": results, "Setup": setup, "Sample": sample}
