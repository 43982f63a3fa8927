"""The layout of the journal file that clinics kept with the previous program (Access, Jet 4).

One place for the tables, their columns, types and text lengths, so the writer of test files and the
tests of the import agree on what an old journal looks like. In this layout `Setup` has one port
column only (`COMPort`; the second one is added when the journal is brought to the current layout),
and the texts of `Acts` are limited-length text columns except a few Memo columns.

A column is (name, type, length): type is one of "long", "integer", "byte", "boolean", "datetime",
"text", "memo"; length is the text length in characters (text columns only); "long" with length
"auto" is the autonumber key.
"""

AUTO = "auto"


def _acts_like():
    # The order is the order of the old file's columns.
    return [
        ("ID", "long", AUTO),
        ("Number", "long", None),
        ("CreateDate", "datetime", None),
        ("EndTime", "datetime", None),
        ("Patient", "text", 255),
        ("Birthday", "text", 50),
        ("HomeAddress", "text", 255),
        ("FromInfo", "text", 255),
        ("Reason", "text", 255),
        ("Appearance", "text", 255),
        ("Claim", "text", 255),
        ("Mental", "text", 255),
        ("Schulte", "text", 100),
        ("VegetativeReaction", "text", 255),
        ("Pupils", "text", 100),
        ("LightReaction", "text", 100),
        ("Sclera", "text", 100),
        ("Nystagm", "text", 100),
        ("Motion", "text", 255),
        ("Speech", "text", 255),
        ("Step", "text", 255),
        ("Stability", "text", 255),
        ("Accuracy", "text", 255),
        ("Taschen", "text", 100),
        ("Nerves", "memo", None),
        ("LastDrink", "text", 255),
        ("BioResult", "text", 255),
        ("BioTime", "text", 50),
        ("OtherResult", "memo", None),
        ("FirstResult", "memo", None),
        ("SecondResult", "memo", None),
        ("DoctorName", "text", 255),
        ("DoctorInfo", "text", 255),
        ("DoctorPosition", "text", 255),
        ("Place", "text", 255),
        ("Result", "memo", None),
        ("ResultVal", "long", None),
    ]


ACTS = _acts_like()

# The template preview reads the same columns as an act.
SAMPLE = _acts_like()

MEDICS = [
    ("ID", "long", AUTO),
    ("Name", "text", 255),
    ("Position", "text", 255),
    ("Speciality", "text", 255),
    ("OutDocument", "text", 255),
    ("OutDocumentDate", "datetime", None),
]

RESULTS = [
    ("ID", "long", AUTO),
    ("ResultText", "text", 255),
    ("ResultVal", "long", None),
]

SETUP = [
    ("ActNumber", "long", None),
    ("Name", "text", 255),
    ("Place", "text", 255),
    ("Address", "text", 255),
    ("License", "text", 255),
    ("AfterSave", "byte", None),
    ("AutoFloatTime", "integer", None),
    ("ReportName", "text", 255),
    ("Copies", "byte", None),
    ("PrintProperty", "boolean", None),
    ("AfterExport", "byte", None),
    ("ViewingPeriod", "byte", None),
    ("DefaultMedic", "long", None),
    ("PrinterIndex", "integer", None),
    ("COMPort", "text", 50),
]

# Table name -> columns, in the order the old file lists its tables.
TABLES = {
    "Acts": ACTS,
    "Medics": MEDICS,
    "Results": RESULTS,
    "Setup": SETUP,
    "Sample": SAMPLE,
}

# The password the previous program opened its journal with.
PASSWORD = "hd,wqrtmmxvazk4719"
