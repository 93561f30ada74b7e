# Compares the script module Host with the names its classes promise (sdk/host_names.txt, or
# the table HOST_NAMES_TABLE names) and checks that every operation and property of Host and
# of the engine module carries a docstring. Prints one
# "missing: Class.Name", "unlisted: Name" (under Host, not in the table) or
# "undocumented: Class.Name" line per fault, then
# "host names: checked N", and quits.
import os
import re

import Engine
import Host

TABLE = os.environ.get("HOST_NAMES_TABLE") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "sdk", "host_names.txt")


def promised(path):
    """Class -> promised names, from the table's "Class: Name Name ..." lines."""
    names: dict = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line or line.startswith("["):
                continue
            cls, _, rest = line.partition(":")
            names.setdefault(cls.strip(), []).extend(rest.split())
    return names


# pybind11 puts the signature first; a docstring of its own follows a blank line.
SIGNATURE = re.compile(r"^\s*(\d+\.\s*)?\w+\(.*\)( -> .*)?$")


def user_doc(obj):
    doc = getattr(obj, "__doc__", None) or ""
    if isinstance(obj, property) or type(obj).__name__.endswith("property"):
        return doc.strip()
    text = [l for l in doc.splitlines() if l.strip() and not SIGNATURE.match(l)]
    text = [l for l in text if l.strip() != "Overloaded function."]
    return "\n".join(text).strip()


def documented(obj):
    """Every overload of a bound function needs text beside its signature."""
    if isinstance(obj, property) or type(obj).__name__.endswith("property"):
        # Python 3.11 drops a static property's own docstring; the getter keeps it.
        return bool(user_doc(obj)) or (obj.fget is not None and documented(obj.fget))
    doc = getattr(obj, "__doc__", None) or ""
    if doc.startswith("Overloaded function."):
        blocks = re.split(r"\n\s*\d+\. ", "\n" + doc.split("\n", 1)[1])
        return all(user_doc(type("F", (), {"__doc__": b})) for b in blocks if b.strip())
    return bool(user_doc(obj))


def own_members(cls):
    """The class's own operations and properties, without pybind11's and Python's."""
    skip = {"name", "value"} if hasattr(cls, "__members__") else set()
    for key, raw in vars(cls).items():
        if key.startswith("_") or key in skip:
            continue
        if hasattr(cls, "__members__") and key in cls.__members__:
            continue
        if callable(raw) or isinstance(raw, property) or "property" in type(raw).__name__:
            yield key, raw


faults = []
checked = 0
table = promised(TABLE)
for cls_name, names in table.items():
    cls = getattr(Host, cls_name, None)
    checked += 1
    if cls is None and not names:
        faults.append("missing: %s" % cls_name)
    for name in names:
        checked += 1
        if cls is None or not hasattr(cls, name):
            faults.append("missing: %s.%s" % (cls_name, name))

def check_docs(module, prefix, listed=None):
    """Every class member and function of the module says what it does; with listed, every
    name of the module is in it."""
    for key in sorted(dir(module)):
        if key.startswith("_"):
            continue
        value = getattr(module, key)
        if listed is not None and key not in listed:
            faults.append("unlisted: %s" % key)
        if isinstance(value, type):
            for name, raw in own_members(value):
                target = getattr(value, name) if callable(raw) and not isinstance(raw, property) else raw
                if not documented(target):
                    faults.append("undocumented: %s%s.%s" % (prefix, key, name))
        elif callable(value) and not documented(value):
            faults.append("undocumented: %s%s" % (prefix, key))


check_docs(Host, "", table)
check_docs(Engine, "Engine.")

for fault in faults:
    print(fault)
print("host names: checked", checked)
Engine.Quit(0)
